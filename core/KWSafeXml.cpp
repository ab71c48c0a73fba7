#include "core/KWSafeXml.h"

#include <limits>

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

juce::String textFromBytes (const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }

    const auto length = (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max());

    if (juce::CharPointer_UTF8::isValidString (bytes, length))
        return juce::String::fromUTF8 (bytes, length);

    juce::String text;
    text.preallocateBytes ((size_t) length * 2);
    for (int i = 0; i < length; ++i)
        text += juce::String::charToString ((juce::juce_wchar) (unsigned char) bytes[i]);
    return text;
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

    return parse (textFromBytes (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, stringLength)));
}
} // namespace KWSafeXml
