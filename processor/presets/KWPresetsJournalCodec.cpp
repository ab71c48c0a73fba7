#include "processor/presets/KWPresetsJournalCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/KWSafeXml.h"
#include "processor/presets/KWPresetsXml.h"

namespace
{
constexpr const char* frameMagic = "TWJ1 ";
constexpr size_t frameMagicLength = 5;
// A header's line (magic, size, checksum) is never longer: its end is looked for this far only.
constexpr size_t maxHeaderLength = 64;
// More digits than any size there can be.
constexpr size_t maxSizeDigits = 15;
// Payload bytes checked by checksum beyond twice the journal's size, for a few damaged sizes.
constexpr size_t checkedSlack = (size_t) 64 * 1024;

std::uint64_t frameChecksum (const char* data, size_t size) noexcept
{
    std::uint64_t hash = 14695981039346656037ull;

    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ (std::uint8_t) data[i]) * 1099511628211ull;

    return hash;
}

const char* operationName (KWPresetsJournal::Entry::Operation operation)
{
    switch (operation)
    {
        case KWPresetsJournal::Entry::Operation::add:
            return "add";
        case KWPresetsJournal::Entry::Operation::remove:
            return "remove";
        case KWPresetsJournal::Entry::Operation::bind:
            return "bind";
    }

    return "add";
}

/** A frame's header as read: where its payload starts, and the size and checksum it gives. */
struct FrameHeader
{
    enum class Kind
    {
        whole,
        /** The bytes end before its line could: the start of a frame a crash cut short. */
        cut,
        malformed
    };

    Kind kind = Kind::malformed;
    size_t payload = 0, length = 0;
    std::string_view checksum;
};

/** The header whose magic is at start, looked at within its own few bytes only. */
FrameHeader readFrameHeader (const char* bytes, size_t size, size_t start)
{
    FrameHeader header;
    const auto span = std::min (size - start, maxHeaderLength + 1);
    const auto* lineEnd = static_cast<const char*> (std::memchr (bytes + start, '\n', span));

    if (lineEnd == nullptr)
    {
        header.kind = span == size - start ? FrameHeader::Kind::cut : FrameHeader::Kind::malformed;
        return header;
    }

    const auto textStart = start + frameMagicLength;
    const std::string_view text (bytes + textStart, (size_t) (lineEnd - bytes) - textStart);
    const auto space = text.find (' ');
    const auto sizeText = text.substr (0, space);
    const auto checksumText = space == std::string_view::npos ? std::string_view() : text.substr (space + 1);
    const auto only = [] (std::string_view t, const char* allowed)
    { return ! t.empty() && t.find_first_not_of (allowed) == std::string_view::npos; };

    if (! only (sizeText, "0123456789") || sizeText.size() > maxSizeDigits || ! only (checksumText, "0123456789abcdef"))
        return header;

    for (const auto c : sizeText)
        header.length = header.length * 10 + (size_t) (c - '0');

    header.kind = FrameHeader::Kind::whole;
    header.payload = (size_t) (lineEnd - bytes) + 1;
    header.checksum = checksumText;
    return header;
}

/** The next frame magic at or after from; size when there is none. */
size_t findFrameMagic (const char* bytes, size_t size, size_t from)
{
    while (from + frameMagicLength <= size)
    {
        const auto* candidate = static_cast<const char*> (std::memchr (bytes + from, frameMagic[0], size - frameMagicLength + 1 - from));

        if (candidate == nullptr)
            return size;

        if (std::memcmp (candidate, frameMagic, frameMagicLength) == 0)
            return (size_t) (candidate - bytes);

        from = (size_t) (candidate - bytes) + 1;
    }

    return size;
}

/** True when the payload's checksum is the one its header gives. */
bool checksumMatches (const char* payload, size_t length, std::string_view expected)
{
    char text[24];
    const auto written = std::snprintf (text, sizeof (text), "%llx", (unsigned long long) frameChecksum (payload, length));
    return written > 0 && std::string_view (text, (size_t) written) == expected;
}

/** The entry a frame's "Change" holds; false when it holds none that can be merged (damage). */
bool readEntry (const juce::XmlElement& change, KWPresetsJournal::Entry& entry)
{
    using Operation = KWPresetsJournal::Entry::Operation;
    const auto operation = change.getStringAttribute ("operation");
    entry.operation = operation == "remove" ? Operation::remove : (operation == "bind" ? Operation::bind : Operation::add);
    entry.section = change.getStringAttribute ("section");
    entry.padIndex = change.getIntAttribute ("padIndex", 16);
    // A "time" attribute, which every stored entry carries, orders nothing: it is not read.

    // Without a number it waits for one; a number out of range is damage, never a number.
    const auto number = change.getStringAttribute ("number");
    entry.number = number.isEmpty() ? 0 : KWPresetsXml::numberIn (number.toStdString());

    if (auto* preset = change.getFirstChildElement())
        entry.preset = std::make_shared<juce::XmlElement> (*preset);

    return entry.preset != nullptr && entry.number >= 0 && (operation == "add" || operation == "remove" || operation == "bind");
}

/** What follows the last whole entry may be the one entry a crash cut short: the start of a
    frame, running past the end. Anything else is damage.
*/
bool tailIsDamage (const char* bytes, size_t size, size_t wholeTo)
{
    if (wholeTo >= size)
        return false;

    const auto rest = size - wholeTo;

    if (std::memcmp (bytes + wholeTo, frameMagic, std::min (rest, frameMagicLength)) != 0)
        return true;

    if (rest <= frameMagicLength)
        return false;

    if (findFrameMagic (bytes, size, wholeTo + 1) < size)
        return true;

    // A header that is whole must be one, promising more than is there.
    const auto header = readFrameHeader (bytes, size, wholeTo);
    return header.kind == FrameHeader::Kind::malformed
           || (header.kind == FrameHeader::Kind::whole && header.payload + header.length + 1 <= size);
}
} // namespace

//==================================================================================================
juce::MemoryBlock KWPresetsJournalCodec::encode (const Entry& entry, juce::int64 madeAt)
{
    juce::XmlElement change ("Change");
    change.setAttribute ("operation", operationName (entry.operation));
    change.setAttribute ("section", entry.section);
    if (entry.number > 0)
        change.setAttribute ("number", juce::String (entry.number));

    change.setAttribute ("time", juce::String (madeAt));

    if (entry.operation == Entry::Operation::bind)
        change.setAttribute ("padIndex", entry.padIndex);

    if (entry.preset != nullptr)
        change.addChildElement (new juce::XmlElement (*entry.preset));

    const auto payload = change.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto* text = payload.toRawUTF8();
    const auto size = payload.getNumBytesAsUTF8();

    const auto header = juce::String (frameMagic) + juce::String ((juce::int64) size) + " "
                        + juce::String::toHexString ((juce::int64) frameChecksum (text, size)) + "\n";

    juce::MemoryBlock bytes;
    bytes.append (header.toRawUTF8(), header.getNumBytesAsUTF8());
    bytes.append (text, size);
    bytes.append ("\n", 1);
    return bytes;
}

std::vector<KWPresetsJournalCodec::Entry> KWPresetsJournalCodec::decode (const void* data, size_t size, bool* damaged)
{
    std::vector<Entry> entries;
    const auto* bytes = static_cast<const char*> (data);
    size_t position = 0;
    // The end of the last whole entry: bytes between whole entries are damage.
    size_t wholeTo = 0;
    bool damage = false;
    // Every payload checked costs its size: headers planted to promise long payloads over and
    // over get no more than a few passes over the bytes in all.
    auto checkable = 2 * size + checkedSlack;

    while (position < size)
    {
        const auto start = findFrameMagic (bytes, size, position);

        if (start >= size)
            break;

        // Whatever goes wrong below, the search goes on after this frame's magic.
        position = start + 1;
        const auto header = readFrameHeader (bytes, size, start);
        const auto payload = header.payload, length = header.length;

        if (header.kind != FrameHeader::Kind::whole || length > size || payload + length + 1 > size || bytes[payload + length] != '\n' || length > checkable)
            continue;

        checkable -= length;

        if (! checksumMatches (bytes + payload, length, header.checksum))
            continue;

        // "Change" stands one level above its preset, where the file has its section and root.
        const auto element = KWSafeXml::parse (KWSafeXml::textFromBytes (bytes + payload, length), KWSafeXml::maxDepth - KWPresetsXml::levelsAbovePreset + 1);

        if (element == nullptr || ! element->hasTagName ("Change"))
            continue;

        Entry entry;

        if (readEntry (*element, entry))
            entries.push_back (std::move (entry));
        else
            damage = true;

        damage = damage || start != wholeTo;
        position = payload + length + 1;
        wholeTo = position;
    }

    damage = tailIsDamage (bytes, size, wholeTo) || damage;

    if (damaged != nullptr)
        *damaged = damage;

    return entries;
}
