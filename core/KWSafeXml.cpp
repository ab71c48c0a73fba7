#include "core/KWSafeXml.h"

namespace KWSafeXml
{
juce::String withoutInnerProcessingInstructions (const juce::String& text)
{
    const auto start = text.indexOfChar ('<');
    auto next = text.indexOf (start + 1, "<?");

    if (start < 0 || next < 0)
        return text;

    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    auto copiedUpTo = 0;

    while (next >= 0)
    {
        const auto end = text.indexOf (next + 2, "?>");

        if (end < 0)
            break;

        result += text.substring (copiedUpTo, next);
        copiedUpTo = end + 2;
        next = text.indexOf (copiedUpTo, "<?");
    }

    return result + text.substring (copiedUpTo);
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (withoutInnerProcessingInstructions (text));
}

std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes)
{
    // The envelope of copyXmlToBinary: a magic number, the text's length, the UTF-8 text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return {};

    return parse (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, stringLength)));
}
} // namespace KWSafeXml
