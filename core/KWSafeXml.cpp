#include "core/KWSafeXml.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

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

    bool isNameByte (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':'
               || c == '.';
    }

    bool isSpaceByte (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    /** The digit's value in the base (10 or 16); -1 when it is none. */
    int digitValue (char c, int base) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (base == 16 && c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    /** The bytes JUCE's writer gives a character of an attribute's value: the character itself,
        a named entity, or its number ("&#10;").
    */
    size_t writtenSizeOf (juce::uint32 c)
    {
        static constexpr std::string_view writtenAsTheyAre (" .,;:-()_+=?!$#@[]/|*%~{}'\\");

        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c > 0 && c < 0x80 && writtenAsTheyAre.find ((char) c) != std::string_view::npos))
            return 1;

        switch (c)
        {
            case '&':
                return 5;
            case '"':
                return 6;
            case '<':
            case '>':
                return 4;
            default:
                return 3 + std::to_string ((int) c).size();
        }
    }

    /** The character one of the parser's five named entities stands for; 0 for any other name. */
    char namedCharacter (std::string_view name) noexcept
    {
        static constexpr std::pair<std::string_view, char> named[] = { { "amp", '&' }, { "quot", '"' }, { "apos", '\'' }, { "lt", '<' }, { "gt", '>' } };
        const auto lower = [] (char c)
        { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };

        for (const auto& [entity, character] : named)
            if (name.size() == entity.size() && std::equal (name.begin(), name.end(), entity.begin(), [&] (char a, char b)
                                                            { return lower (a) == b; }))
                return character;

        return 0;
    }

    /** One pass over a document that says whether JUCE's parser may see it. It follows the parser's
        own grammar (where a tag, a quoted value, a comment or an entity ends), so the depth it
        counts is the depth the parser would recurse to. Anything the program's writers never
        produce and the parser would read in its own odd way (a DTD, an unknown construct, an
        entity the parser would read past its end), or JUCE's writer could not write back, is
        refused rather than followed.
    */
    class BoundsScan
    {
    public:
        BoundsScan (std::string_view textToScan, int deepest)
            : text (textToScan), depthLimit (deepest) {}

        bool accepts()
        {
            if (! skipSpaceAndMarkup())
                return false;

            while (pos < text.size())
            {
                if (text[pos] == '<')
                {
                    if (! markupOrTag())
                        return false;

                    if (rootClosed)
                        return true; // the parser reads nothing after its root
                }
                else if (text[pos] == '&')
                {
                    if (depth == 0 || ! entity())
                        return false;

                    textBeforeTag = true;
                }
                else if (isSpaceByte (text[pos]))
                {
                    ++pos;
                }
                else if (depth == 0)
                {
                    return false;
                }
                else
                {
                    textBeforeTag = true;
                    ++pos;
                }
            }

            return false; // the root never closed
        }

    private:
        bool startsWith (std::string_view s) const noexcept { return text.compare (pos, s.size(), s) == 0; }

        /** Skips past the next occurrence of the terminator; false when there is none. */
        bool skipPast (std::string_view terminator) noexcept
        {
            const auto end = text.find (terminator, pos);

            if (end == std::string_view::npos)
                return false;

            pos = end + terminator.size();
            return true;
        }

        /** White space, comments and processing instructions, as the parser skips them between
            tokens; false at one left open.
        */
        bool skipSpaceAndMarkup() noexcept
        {
            for (;;)
            {
                while (pos < text.size() && isSpaceByte (text[pos]))
                    ++pos;

                if (startsWith ("<!--"))
                {
                    pos += 4;

                    if (! skipPast ("-->"))
                        return false;
                }
                else if (startsWith ("<?"))
                {
                    pos += 2;

                    if (! skipPast ("?>"))
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        bool markupOrTag()
        {
            if (startsWith ("<!--") || startsWith ("<?"))
                return skipSpaceAndMarkup();

            if (startsWith ("<![CDATA["))
            {
                // The parser keeps a section as text, even an empty one.
                pos += 9;
                textBeforeTag = true;
                return depth > 0 && skipPast ("]]>");
            }

            if (startsWith ("<!"))
                return false; // a DTD, an entity declaration or worse: never written here

            if (startsWith ("</"))
            {
                if (depth == 0 || ! skipPast (">"))
                    return false;

                rootClosed = --depth == 0;
                textBeforeTag = false;
                return true;
            }

            const auto afterText = textBeforeTag;
            textBeforeTag = false;
            return tag (afterText);
        }

        /** JUCE's single-line writer (the journal's) writes an element that follows text as if
            indented, and writes a line end, which is null, where that element holds elements or
            its attributes pass the line's width: the process crashes. The program never writes an
            element after text; one a hand left there must close itself and stay that short.
        */
        bool tag (bool afterText)
        {
            ++pos;

            if (! skipSpaceAndMarkup() || ! name())
                return false;

            size_t attributesWritten = 0;

            for (;;)
            {
                if (! skipSpaceAndMarkup())
                    return false;

                if (startsWith ("/>"))
                {
                    pos += 2;
                    rootClosed = depth == 0;
                    return ! afterText || attributesWritten <= juceLineWidth;
                }

                if (startsWith (">"))
                {
                    ++pos;
                    return ! afterText && ++depth <= depthLimit;
                }

                if (! attribute (attributesWritten))
                    return false;
            }
        }

        /** The width past which JUCE's writer starts a new line between attributes. */
        static constexpr size_t juceLineWidth = 60;

        /** At least as many bytes as JUCE's writer gives the byte of a quoted value, escaped. */
        static size_t writtenAtMost (unsigned char byte)
        {
            if (byte >= 0xc0)
                return 10; // a character outside ASCII: "&#1114111;" at the most
            if (byte >= 0x80)
                return 0; // the rest of that character
            return writtenSizeOf (byte);
        }

        bool name() noexcept
        {
            const auto start = pos;

            while (pos < text.size() && isNameByte (text[pos]))
                ++pos;

            return pos > start;
        }

        /** Adds to written at least as many bytes as JUCE's writer gives the attribute. */
        bool attribute (size_t& written)
        {
            const auto start = pos;

            if (! name())
                return false;

            written += 4 + pos - start; // the space, the name, '=' and the quotes

            if (! skipSpaceAndMarkup() || ! startsWith ("="))
                return false;

            ++pos;

            if (! skipSpaceAndMarkup() || pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
                return false;

            const auto quote = text[pos++];

            while (pos < text.size() && text[pos] != quote)
            {
                if (text[pos] != '&')
                {
                    written += writtenAtMost ((unsigned char) text[pos++]);
                }
                else
                {
                    if (! entity (written))
                        return false;
                }
            }

            return pos++ < text.size();
        }

        /** An entity the parser reads to its ';' and no further: one of the five named ones, a
            character number, or a name (which, with no DTD, the parser keeps as text). Adds to
            written at least as many bytes as JUCE's writer gives what the parser makes of it.
        */
        bool entity (size_t& written)
        {
            ++pos;

            if (startsWith ("#x") || startsWith ("#X"))
            {
                pos += 2;
                return characterNumber (16, 8, written);
            }

            if (startsWith ("#"))
            {
                ++pos;
                return characterNumber (10, 12, written);
            }

            const auto start = pos;

            if (! name() || pos - start > 64 || ! startsWith (";"))
                return false;

            const auto entityName = text.substr (start, pos - start);
            ++pos;

            // A name kept as text is written as it stands: every byte of a name is written as it is.
            const auto character = namedCharacter (entityName);
            written += character != 0 ? writtenSizeOf ((juce::uint32) character) : entityName.size();
            return true;
        }

        bool entity()
        {
            size_t unused = 0;
            return entity (unused);
        }

        /** Up to maxDigits digits of the base (at least one), then ';'. */
        bool characterNumber (int base, size_t maxDigits, size_t& written)
        {
            const auto start = pos;
            juce::int64 value = 0;

            for (; pos < text.size() && pos - start < maxDigits && digitValue (text[pos], base) >= 0; ++pos)
                value = value * base + digitValue (text[pos], base);

            if (pos == start || ! startsWith (";"))
                return false;

            ++pos;

            // The parser keeps the number as one character; one outside Unicode is written as
            // some number, "&#-2147483648;" at the most.
            written += value >= 1 && value <= 0x10ffff ? writtenSizeOf ((juce::uint32) value) : 14;
            return true;
        }

        std::string_view text;
        size_t pos = 0;
        const int depthLimit;
        int depth = 0;
        bool rootClosed = false;
        /** Text (other than white space), an entity or a section since the last tag. */
        bool textBeforeTag = false;
    };
} // namespace

juce::String withoutInnerProcessingInstructions (const juce::String& text)
{
    // Searched in the UTF-8 bytes: "<?" and "?>" are ASCII and never part of a longer sequence,
    // and a byte search is linear where juce::String's indexed searches walk from the start.
    const std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto start = bytes.find ('<');

    if (start == std::string_view::npos)
        return text;

    auto next = bytes.find ("<?", start + 1);

    if (next == std::string_view::npos)
        return text;

    std::string result;
    result.reserve (bytes.size());
    size_t copiedUpTo = 0;

    while (next != std::string_view::npos)
    {
        const auto end = bytes.find ("?>", next + 2);

        if (end == std::string_view::npos)
            break;

        result.append (bytes.substr (copiedUpTo, next - copiedUpTo));
        copiedUpTo = end + 2;

        // Taking one out can join the '<' before it to a '?' after it, which makes another.
        while (result.size() > start + 1 && result.back() == '<' && copiedUpTo < bytes.size() && bytes[copiedUpTo] == '?')
        {
            const auto joinedEnd = bytes.find ("?>", copiedUpTo + 1);

            if (joinedEnd == std::string_view::npos)
                break;

            result.pop_back();
            copiedUpTo = joinedEnd + 2;
        }
        next = bytes.find ("<?", copiedUpTo);
    }

    result.append (bytes.substr (copiedUpTo));
    return juce::String::fromUTF8 (result.data(), (int) result.size());
}

juce::String textFromBytes (const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }

    const auto length = (size_t) juce::jmin (size, (size_t) std::numeric_limits<int>::max() / 2);

    if (isWellFormedUtf8 (reinterpret_cast<const unsigned char*> (bytes), length))
        return juce::String::fromUTF8 (bytes, (int) length);

    // One character per byte, encoded in one pass: appending to a juce::String measures the
    // whole string every time, which made a large damaged file quadratic to read. A zero byte
    // adds nothing, as it never did.
    std::string utf8;
    utf8.reserve (length * 2);

    for (size_t i = 0; i < length; ++i)
    {
        const auto byte = (unsigned char) bytes[i];

        if (byte == 0)
            continue;

        if (byte < 0x80)
        {
            utf8.push_back ((char) byte);
        }
        else
        {
            utf8.push_back ((char) (0xc0 | (byte >> 6)));
            utf8.push_back ((char) (0x80 | (byte & 0x3f)));
        }
    }

    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

bool isBounded (const juce::String& text, int depthLimit)
{
    return BoundsScan ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }, juce::jmin (depthLimit, maxDepth)).accepts();
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int depthLimit)
{
    const auto cleaned = withoutInnerProcessingInstructions (text);

    // JUCE's parser recurses once per level and expands a DTD's entities without limit: a
    // document either could crash the process or run its memory away is never handed to it.
    if (! isBounded (cleaned, depthLimit))
        return {};

    return juce::parseXML (cleaned);
}

bool endsWithRootClosed (const juce::String& text, const juce::XmlElement& root)
{
    // JUCE's parser takes a closing tag that lacks its end, or its '>', as closed.
    const auto trimmed = text.trimEnd();

    if (! trimmed.endsWithChar ('>'))
        return false;

    const auto tail = trimmed.substring (trimmed.lastIndexOfChar ('<'));

    if (tail.startsWith ("</"))
        return tail.substring (2, tail.length() - 1).trim() == root.getTagName();

    return tail.endsWith ("/>") && root.getNumChildElements() == 0 && tail.startsWith ("<" + root.getTagName());
}

std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes)
{
    // The envelope of copyXmlToBinary: a magic number, the text's length, the UTF-8 text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    // A block cut short of its own declared length is refused whole: reading the part that is
    // there could apply half a state over the current one.
    if (stringLength <= 0 || stringLength > (juce::int64) sizeInBytes - 8)
        return {};

    const auto text = textFromBytes (static_cast<const char*> (data) + 8, (size_t) stringLength);
    auto root = parse (text);

    if (root == nullptr || ! endsWithRootClosed (text, *root))
        return {};

    return root;
}
} // namespace KWSafeXml
