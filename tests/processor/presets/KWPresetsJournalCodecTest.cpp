#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "helpers/JournalEntries.h"
#include "processor/presets/KWPresetsChanges.h"
#include "processor/presets/KWPresetsJournalCodec.h"
#include "processor/presets/KWPresetsXml.h"

namespace KWPresetsJournalCodecTests
{
using Operation = KWPresetsJournal::Entry::Operation;

// Frames stamped alike are alike in size, whenever they are made.
constexpr juce::int64 stamp = 0;

using JournalEntries::session;

juce::MemoryBlock bytesOf (const std::vector<KWPresetsJournal::Entry>& entries)
{
    juce::MemoryBlock bytes;
    for (const auto& entry : entries)
        bytes.append (KWPresetsJournalCodec::encode (entry, stamp).getData(), KWPresetsJournalCodec::encode (entry, stamp).getSize());
    return bytes;
}

/** A frame around any payload, as the journal's writer frames its own. */
std::string frameOf (const std::string& payload)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto c : payload)
        hash = (hash ^ (std::uint8_t) c) * 1099511628211ull;

    return "TWJ1 " + std::to_string (payload.size()) + " " + juce::String::toHexString ((juce::int64) hash).toStdString() + "\n" + payload + "\n";
}

/** The "Preset" element the file would hold for the change's preset. */
std::unique_ptr<juce::XmlElement> elementOf (const KWPresetsChange& change)
{
    return std::unique_ptr<juce::XmlElement> (std::visit ([] (const auto& p)
                                                          { return KWPresetsXml::presetElement (p); },
                                                          change.preset));
}

juce::String nameOf (const KWPresetsJournal::Entry& entry)
{
    return entry.change.has_value() ? elementOf (*entry.change)->getStringAttribute ("name") : juce::String();
}

std::vector<KWPresetsJournal::Entry> decode (const std::string& bytes, bool* damaged = nullptr)
{
    return KWPresetsJournalCodec::decode (bytes.data(), bytes.size(), damaged);
}

TEST (PresetsJournalCodec, EveryKindOfChangeReadsBackAsWritten)
{
    KWSequencerPreset sequence { false, 4, "Seq \"quoted\"\nnext line", std::make_shared<juce::XmlElement> ("SequencerPreset") };
    const std::vector<KWPresetsJournal::Entry> entries {
        KWPresetsChanges::entry (Operation::add, session ("Session <one>", 120)),
        KWPresetsChanges::entry (Operation::remove, sequence),
        KWPresetsChanges::entry (Operation::bind, sequence, 9),
        KWPresetsChanges::entry (Operation::add, KWPadsPreset { "Pads", std::make_shared<juce::XmlElement> ("PadPreset") }),
        KWPresetsChanges::entry (Operation::remove, KWRhythmicPreset { "Beat", 16, { { 0, 4 }, { 8, 0 } } }),
    };

    const auto bytes = bytesOf (entries);
    const auto read = KWPresetsJournalCodec::decode (bytes.getData(), bytes.getSize());
    ASSERT_EQ (read.size(), entries.size());

    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_TRUE (read[i].change.has_value());
        EXPECT_EQ (read[i].change->operation, entries[i].change->operation);
        EXPECT_EQ (read[i].change->kind(), entries[i].change->kind());
        EXPECT_EQ (read[i].change->slot, entries[i].change->slot);
        EXPECT_TRUE (elementOf (*read[i].change)->isEquivalentTo (elementOf (*entries[i].change).get(), false));
    }
}

TEST (PresetsJournalCodec, ADamagedEntryInTheMiddleHidesNoneAfterIt)
{
    const std::vector<KWPresetsJournal::Entry> entries {
        KWPresetsChanges::entry (Operation::add, session ("one", 1)),
        KWPresetsChanges::entry (Operation::add, session ("two", 2)),
        KWPresetsChanges::entry (Operation::add, session ("three", 3)),
    };
    const auto firstSize = KWPresetsJournalCodec::encode (entries[0], stamp).getSize();
    const auto secondSize = KWPresetsJournalCodec::encode (entries[1], stamp).getSize();

    struct Damage
    {
        const char* what;
        size_t offset; // into the second entry
    };
    const Damage damages[] = { { "its magic", 1 }, { "its size", 6 }, { "its payload", secondSize / 2 }, { "its end", secondSize - 1 } };

    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.what);
        auto bytes = bytesOf (entries);
        static_cast<char*> (bytes.getData())[firstSize + damage.offset] ^= 0x5a;

        const auto read = KWPresetsJournalCodec::decode (bytes.getData(), bytes.getSize());
        ASSERT_EQ (read.size(), 2u);
        EXPECT_EQ (nameOf (read[0]), "one");
        EXPECT_EQ (nameOf (read[1]), "three");
    }
}

// Bytes planted to cost many passes (headers with no line end, header lines longer than any
// header, headers promising the rest of the journal over and over) are damage, read in one pass
// or a few; an entry after a few such headers is still read.
TEST (PresetsJournalCodec, PlantedHeadersAreDamageAndAWholeEntryAfterFewOfThemIsRead)
{
    const auto entry = bytesOf ({ KWPresetsChanges::entry (Operation::add, session ("after", 1)) });
    const std::string whole (static_cast<const char*> (entry.getData()), entry.getSize());

    const auto repeated = [] (const std::string& piece, size_t size)
    {
        std::string bytes;
        while (bytes.size() < size)
            bytes += piece;
        return bytes;
    };
    /** Headers of 32 bytes each, every one promising a payload that ends where the entry after
        them does: checked in full, each would cost a pass over the rest.
    */
    const auto promisingTheRest = [&] (int count)
    {
        constexpr size_t line = 32;
        std::string headers;
        for (int i = 0; i < count; ++i)
        {
            const auto length = std::to_string ((size_t) (count - i - 1) * line + whole.size() - 1);
            headers += "TWJ1 " + length + " " + std::string (line - 7 - length.size(), '0') + "\n";
        }
        return headers;
    };

    struct Case
    {
        const char* name;
        std::string planted;
        bool entryRead;
    };
    const Case cases[] = {
        { "1 MB of magic with no line end", repeated ("TWJ1 ", 1 << 20), true },
        { "header lines longer than a header", repeated ("TWJ1 12 ab" + std::string (80, '0') + "\n", 1 << 20), true },
        { "three headers promising the rest", promisingTheRest (3), true },
        { "40000 headers promising the rest", promisingTheRest (40000), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bool damaged = false;
        const auto read = decode (c.planted + whole, &damaged);
        EXPECT_TRUE (damaged);

        if (c.entryRead)
        {
            ASSERT_EQ (read.size(), 1u);
            EXPECT_EQ (nameOf (read[0]), "after");
        }
        else
        {
            EXPECT_LE (read.size(), 1u);
        }
    }
}

// Every change number an entry carries is read through the one bounded reader: none waits for a
// number, one in range is taken, and one out of range (above the largest, signed, not digits) is
// damage, never a number.
TEST (PresetsJournalCodec, AChangeNumberOutOfRangeIsDamageNeverANumber)
{
    struct Case
    {
        const char* number;
        bool read;
        juce::int64 value;
    };
    const Case cases[] = {
        { nullptr, true, 0 },
        { "7", true, 7 },
        { "4611686018427387904", true, KWPresetsXml::maxNumber },
        { "4611686018427387905", false, 0 },
        { "9223372036854775807", false, 0 },
        { "99999999999999999999999", false, 0 },
        { "-3", false, 0 },
        { "12abc", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.number == nullptr ? "none" : c.number);
        juce::XmlElement change ("Change");
        change.setAttribute ("operation", "add");
        change.setAttribute ("section", "SessionPresets");
        if (c.number != nullptr)
            change.setAttribute ("number", c.number);
        change.setAttribute ("time", 1);
        change.createNewChildElement ("Preset")->setAttribute ("name", "p");

        const auto payload = change.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
        bool damaged = false;
        const auto read = decode (frameOf (payload) + frameOf (payload), &damaged);

        EXPECT_EQ (damaged, ! c.read);
        ASSERT_EQ (read.size(), c.read ? 2u : 0u);

        for (const auto& entry : read)
            EXPECT_EQ (entry.number, c.value);
    }
}

// The reader on "Change" elements as stored journals hold them: the stamp ("time") is read past
// whether it is there or not; a section or a preset this build does not read is no damage and
// changes nothing; what is not a change at all is damage.
TEST (PresetsJournalCodec, TheReaderTakesStoredChangesAsTheyStand)
{
    struct Case
    {
        const char* what;
        const char* payload;
        bool damaged;
        bool readAsChange;
        KWPresetsChange::Kind kind;
        Operation operation;
        const char* name;
    };

    using Kind = KWPresetsChange::Kind;
    const Case cases[] = {
        { "a session with its stamp", R"(<Change operation="add" section="SessionPresets" number="3" time="1702800000000"><Preset name="s"><SessionPreset/></Preset></Change>)", false, true, Kind::session, Operation::add, "s" },
        { "a session without one", R"(<Change operation="remove" section="SessionPresets" number="3"><Preset name="s"><SessionPreset/></Preset></Change>)", false, true, Kind::session, Operation::remove, "s" },
        { "a binding", R"(<Change operation="bind" section="SequencerPresets" number="4" time="5" padIndex="7"><Preset name="q" padIndex="7"><SequencerPreset/></Preset></Change>)", false, true, Kind::sequencer, Operation::bind, "q" },
        { "pads", R"(<Change operation="add" section="PadPresets" time="5"><Preset name="p"><PadPreset/></Preset></Change>)", false, true, Kind::pads, Operation::add, "p" },
        { "a rhythm", R"(<Change operation="add" section="RhythmicPresets" time="5"><Preset name="r" steps_count="16" steps="0;4;"/></Change>)", false, true, Kind::rhythm, Operation::add, "r" },
        { "a section unknown", R"(<Change operation="add" section="LaterPresets" number="5" time="5"><Preset name="x"/></Change>)", false, false, Kind::session, Operation::add, "" },
        { "an operation unknown", R"(<Change operation="rename" section="SessionPresets" time="5"><Preset name="s"><SessionPreset/></Preset></Change>)", true, false, Kind::session, Operation::add, "" },
        { "no preset", R"(<Change operation="add" section="SessionPresets" time="5"/>)", true, false, Kind::session, Operation::add, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bool damaged = false;
        const auto read = decode (frameOf (c.payload), &damaged);
        EXPECT_EQ (damaged, c.damaged);

        if (c.damaged)
        {
            EXPECT_TRUE (read.empty());
            continue;
        }

        ASSERT_EQ (read.size(), 1u);
        ASSERT_EQ (read[0].change.has_value(), c.readAsChange);

        if (c.readAsChange)
        {
            EXPECT_EQ (read[0].change->kind(), c.kind);
            EXPECT_EQ (read[0].change->operation, c.operation);
            EXPECT_EQ (nameOf (read[0]), c.name);
        }
    }

    const auto binding = decode (frameOf (cases[2].payload));
    ASSERT_EQ (binding.size(), 1u);
    EXPECT_EQ (binding[0].change->slot, 7);
}

// A change this build does not read is written back as it stands when its journal is rewritten
// with numbers: a later build that reads it finds it whole.
TEST (PresetsJournalCodec, AChangeNotReadIsWrittenBackAsItStands)
{
    const std::string payload = R"(<Change operation="add" section="LaterPresets" time="5"><Preset name="x" extra="1"/></Change>)";
    auto read = decode (frameOf (payload));
    ASSERT_EQ (read.size(), 1u);
    ASSERT_FALSE (read[0].change.has_value());

    read[0].number = 12;
    const auto again = KWPresetsJournalCodec::encode (read[0], stamp);
    const auto reread = KWPresetsJournalCodec::decode (again.getData(), again.getSize());
    ASSERT_EQ (reread.size(), 1u);
    EXPECT_EQ (reread[0].number, 12);
    ASSERT_NE (reread[0].unread, nullptr);
    EXPECT_EQ (reread[0].unread->getStringAttribute ("section"), "LaterPresets");
    ASSERT_NE (reread[0].unread->getFirstChildElement(), nullptr);
    EXPECT_EQ (reread[0].unread->getFirstChildElement()->getStringAttribute ("extra"), "1");
}
} // namespace KWPresetsJournalCodecTests
