#include "core/KWSafeXml.h"

#include <limits>

namespace KWSafeXml
{
namespace
{
    /** Well-formed UTF-8 as the Unicode standard defines it (its table 3-7). JUCE's own check also
        passes overlong forms such as C1 88, surrogates and code points past U+10FFFF; a JUCE string
        holding those bytes measures itself by the decoded characters but copies the raw bytes, so
        a later substring writes past its allocation.
    */
    bool isWellFormedUtf8 (const unsigned char* bytes, size_t size) noexcept
    {
        size_t i = 0;

        while (i < size)
        {
            const auto lead = bytes[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            // Continuation bytes after the lead, and the range of the first of them.
            int continuationBytes = 3;
            unsigned char low = 0x80, high = 0xbf;

            if (lead >= 0xc2 && lead <= 0xdf)
                continuationBytes = 1;
            else if (lead >= 0xe0 && lead <= 0xef)
                continuationBytes = 2;
            else if (lead < 0xf0 || lead > 0xf4)
                return false;

            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
            else if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;

            if (size - i <= (size_t) continuationBytes)
                return false;

            // Only the first continuation byte has a narrowed range.
            if (bytes[i + 1] < low || bytes[i + 1] > high)
                return false;

            for (int c = 2; c <= continuationBytes; ++c)
                if (bytes[i + (size_t) c] < 0x80 || bytes[i + (size_t) c] > 0xbf)
                    return false;

            i += (size_t) continuationBytes + 1;
        }

        return true;
    }
} // namespace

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

    if (isWellFormedUtf8 (reinterpret_cast<const unsigned char*> (bytes), (size_t) length))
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
