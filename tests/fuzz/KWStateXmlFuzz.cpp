// setStateInformation with states whose XML text is mutated: the input is the text, wrapped the
// way getStateInformation wraps a state, so mutations reach the loader rather than the envelope.

#include "StateChecks.h"

#include "core/KWSafeXml.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = FuzzSupport::textFromBytes (data, size);
    if (KWSafeXml::parse (text) == nullptr)
        return 0;

    // The envelope of copyXmlToBinary around the text as it is: magic number, size, UTF-8, 0.
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (0);
        out << text;
        out.writeByte (0);
    }
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (block.getSize() - 9));
    block.copyFrom (&length, 4, sizeof (length));
    StateChecks::loadAndCheck (static_cast<const std::uint8_t*> (block.getData()), block.getSize());
    return 0;
}
