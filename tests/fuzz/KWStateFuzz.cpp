// setStateInformation with arbitrary bytes. A loaded state, saved again, must reload to the same
// state, and the model it leaves must render valid MIDI.

#include "StateChecks.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    StateChecks::loadAndCheck (data, size);
    return 0;
}
