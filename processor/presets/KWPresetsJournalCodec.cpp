#include "processor/presets/KWPresetsJournalCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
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

using Operation = KWPresetsChange::Operation;
using Kind = KWPresetsChange::Kind;

const char* operationName (Operation operation)
{
    switch (operation)
    {
        case Operation::add:
            return "add";
        case Operation::remove:
            return "remove";
        case Operation::bind:
            return "bind";
    }

    return "add";
}

/** The section a kind of preset stands in, in the file and in a change. */
KWPresetsXml::Section sectionOf (Kind kind) noexcept
{
    return (KWPresetsXml::Section) (int) kind;
}

/** The "Change" element of a change the codec reads: its preset's element as the file holds it. */
std::unique_ptr<juce::XmlElement> changeElement (const KWPresetsChange& change, juce::int64 number, juce::int64 madeAt)
{
    auto element = std::make_unique<juce::XmlElement> ("Change");
    element->setAttribute ("operation", operationName (change.operation));
    element->setAttribute ("section", KWPresetsXml::tagOf (sectionOf (change.kind())));
    if (number > 0)
        element->setAttribute ("number", juce::String (number));

    element->setAttribute ("time", juce::String (madeAt));

    if (change.operation == Operation::bind)
        element->setAttribute ("padIndex", change.slot);

    element->addChildElement (std::visit ([] (const auto& preset)
                                          { return KWPresetsXml::presetElement (preset); },
                                          change.preset));
    return element;
}

/** The preset an element reads as in the section of that tag, as the file's reader reads it. */
std::optional<KWPresetsChange::Preset> presetIn (const juce::String& section, const juce::XmlElement& preset)
{
    juce::XmlElement root ("Presets");
    root.createNewChildElement (section)->addChildElement (new juce::XmlElement (preset));
    auto c = KWPresetsXml::readTree (root);

    if (section == KWPresetsXml::tagOf (KWPresetsXml::Section::sessions) && ! c.sessions.empty())
        return c.sessions.front();
    if (section == KWPresetsXml::tagOf (KWPresetsXml::Section::sequencers) && ! c.sequencers.empty())
        return c.sequencers.front();
    if (section == KWPresetsXml::tagOf (KWPresetsXml::Section::pads) && ! c.pads.empty())
        return c.pads.front();
    if (section == KWPresetsXml::tagOf (KWPresetsXml::Section::rhythms) && ! c.rhythms.empty())
        return c.rhythms.front();

    return std::nullopt;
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
bool readEntry (const juce::XmlElement& element, KWPresetsJournal::Entry& entry)
{
    const auto operation = element.getStringAttribute ("operation");
    // A "time" attribute, which every stored entry carries, orders nothing: it is not read.

    // Without a number it waits for one; a number out of range is damage, never a number.
    const auto number = element.getStringAttribute ("number");
    entry.number = number.isEmpty() ? 0 : KWPresetsXml::numberIn (number.toStdString());

    const auto* preset = element.getFirstChildElement();

    if (preset == nullptr || entry.number < 0 || ! (operation == "add" || operation == "remove" || operation == "bind"))
        return false;

    if (auto read = presetIn (element.getStringAttribute ("section"), *preset))
    {
        KWPresetsChange change;
        change.operation = operation == "remove" ? Operation::remove : (operation == "bind" ? Operation::bind : Operation::add);
        change.preset = std::move (*read);
        change.slot = element.getIntAttribute ("padIndex", KWSequencerPreset::noPad);
        entry.change = std::move (change);
    }
    else
    {
        entry.unread = std::make_shared<juce::XmlElement> (element);
    }

    return true;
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
    std::unique_ptr<juce::XmlElement> change;

    if (entry.change.has_value())
    {
        change = changeElement (*entry.change, entry.number, madeAt);
    }
    else
    {
        // A change this build does not read goes back as it stands, with the number it has now.
        change = std::make_unique<juce::XmlElement> (entry.unread != nullptr ? *entry.unread : juce::XmlElement ("Change"));

        if (entry.number > 0)
            change->setAttribute ("number", juce::String (entry.number));
        else
            change->removeAttribute ("number");
    }

    const auto payload = change->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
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
