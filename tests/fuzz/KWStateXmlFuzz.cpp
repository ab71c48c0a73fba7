// setStateInformation with states whose XML text is mutated: the input is the text, wrapped the
// way getStateInformation wraps a state, so mutations reach the loader rather than the envelope.

#include "StateChecks.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto xml = juce::parseXML (FuzzSupport::textFromBytes (data, size));
    if (xml == nullptr)
        return 0;

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    StateChecks::loadAndCheck (static_cast<const std::uint8_t*> (block.getData()), block.getSize());
    return 0;
}
