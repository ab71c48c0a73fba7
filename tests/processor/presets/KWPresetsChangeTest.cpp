#include <gtest/gtest.h>

#include "processor/presets/KWPresetsChange.h"

namespace KWPresetsChangeTests
{
using Operation = KWPresetsChange::Operation;
using Kind = KWPresetsChange::Kind;

std::shared_ptr<juce::XmlElement> body (const char* tag, int value)
{
    auto element = std::make_shared<juce::XmlElement> (tag);
    element->setAttribute ("value", value);
    return element;
}

/** The lists as "name:value" per preset (a sequencer preset with its slot), in list order. */
juce::StringArray describe (const KWPresetsContents& c)
{
    juce::StringArray out;
    for (const auto& p : c.sessions)
        out.add ("session " + p.name + ":" + p.data->getStringAttribute ("value"));
    for (const auto& p : c.sequencers)
        out.add ("sequencer " + p.name + ":" + p.data->getStringAttribute ("value") + "@" + juce::String (p.padIndex));
    for (const auto& p : c.pads)
        out.add ("pads " + p.name + ":" + p.data->getStringAttribute ("value"));
    for (const auto& p : c.rhythms)
        out.add ("rhythm " + p.name + ":" + juce::String (p.stepsCount));
    return out;
}

/** Two presets of each kind named "a" and one "b"; the first "a" differs from the second in its
    body (a rhythm: in its steps), and the file's copies are never the objects a change holds.
*/
KWPresetsContents fileLists()
{
    KWPresetsContents c;
    c.sessions = { { "a", body ("SessionPreset", 1) }, { "a", body ("SessionPreset", 2) }, { "b", body ("SessionPreset", 2) } };
    c.sequencers = { { false, 3, "a", body ("SequencerPreset", 1) }, { false, 4, "a", body ("SequencerPreset", 2) }, { false, 5, "b", body ("SequencerPreset", 2) } };
    c.pads = { { "a", body ("PadPreset", 1) }, { "a", body ("PadPreset", 2) }, { "b", body ("PadPreset", 2) } };
    c.rhythms = { { "a", 16, { { 0, 4 } } }, { "a", 2, { { 0, 0 } } }, { "b", 2, { { 0, 0 } } } };
    return c;
}

/** The preset of the kind named "a" that equals the file's second "a" (value 2), as an instance
    holds it: its own objects.
*/
KWPresetsChange::Preset secondA (Kind kind)
{
    switch (kind)
    {
        case Kind::session:
            return KWSessionPreset { "a", body ("SessionPreset", 2) };
        case Kind::sequencer:
            return KWSequencerPreset { false, 4, "a", body ("SequencerPreset", 2) };
        case Kind::pads:
            return KWPadsPreset { "a", body ("PadPreset", 2) };
        case Kind::rhythm:
            return KWRhythmicPreset { "a", 2, { { 0, 0 } } };
    }

    return {};
}

// Every kind by every operation: an add appends, a remove takes the first preset of the same
// name and body (not the first of the name, nor one of the same body and another name), a bind
// gives that one the slot and does nothing to the other kinds.
TEST (PresetsChange, EveryKindByEveryOperationChangesTheFilesCopy)
{
    struct Case
    {
        Kind kind;
        Operation operation;
        juce::StringArray expected;
    };

    const auto unchanged = describe (fileLists());
    const auto without = [&unchanged] (int row)
    {
        auto lines = unchanged;
        lines.remove (row);
        return lines;
    };
    const auto with = [&unchanged] (int row, const juce::String& line)
    {
        auto lines = unchanged;
        lines.insert (row, line);
        return lines;
    };
    const auto replaced = [&unchanged] (int row, const juce::String& line)
    {
        auto lines = unchanged;
        lines.set (row, line);
        return lines;
    };

    const Case cases[] = {
        { Kind::session, Operation::add, with (3, "session a:2") },
        { Kind::session, Operation::remove, without (1) },
        { Kind::session, Operation::bind, unchanged },
        { Kind::sequencer, Operation::add, with (6, "sequencer a:2@4") },
        { Kind::sequencer, Operation::remove, without (4) },
        { Kind::sequencer, Operation::bind, replaced (4, "sequencer a:2@9") },
        { Kind::pads, Operation::add, with (9, "pads a:2") },
        { Kind::pads, Operation::remove, without (7) },
        { Kind::pads, Operation::bind, unchanged },
        { Kind::rhythm, Operation::add, with (12, "rhythm a:2") },
        { Kind::rhythm, Operation::remove, without (10) },
        { Kind::rhythm, Operation::bind, unchanged },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.kind * 10 + (int) c.operation);
        auto lists = fileLists();
        const KWPresetsChange change { c.operation, secondA (c.kind), 9 };
        ASSERT_EQ (change.kind(), c.kind);
        change.apply (lists);
        EXPECT_EQ (describe (lists), c.expected);
    }
}

TEST (PresetsChange, ARemoveOrABindThatFindsNoCopyChangesNothing)
{
    for (const auto operation : { Operation::remove, Operation::bind })
    {
        auto lists = fileLists();
        KWPresetsChange change { operation, KWSequencerPreset { false, 0, "a", body ("SequencerPreset", 7) }, 1 };
        change.apply (lists);
        EXPECT_EQ (describe (lists), describe (fileLists()));
    }
}

// A slot that names none (read from a journal written by hand) binds the copy to no slot.
TEST (PresetsChange, ABindToASlotOutOfRangeBindsToNone)
{
    for (const auto slot : { -1, 17, 1000 })
    {
        auto lists = fileLists();
        KWPresetsChange { Operation::bind, secondA (Kind::sequencer), slot }.apply (lists);
        EXPECT_EQ (lists.sequencers[1].padIndex, KWSequencerPreset::noPad) << slot;
    }
}

// The instance that makes a change keeps its own body in its lists, by identity.
TEST (PresetsChange, AnAddKeepsTheBodyItCarries)
{
    KWPresetsContents lists;
    const auto own = body ("SessionPreset", 1);
    KWPresetsChange { Operation::add, KWSessionPreset { "own", own } }.apply (lists);
    ASSERT_EQ (lists.sessions.size(), 1u);
    EXPECT_EQ (lists.sessions[0].data, own);
}

TEST (PresetsChange, BodiesAreTheSameWhenBothAreMissingOneObjectOrEquivalent)
{
    const auto a = body ("SessionPreset", 1);
    EXPECT_TRUE (KWPresetsChange::sameBody (nullptr, nullptr));
    EXPECT_TRUE (KWPresetsChange::sameBody (a, a));
    EXPECT_TRUE (KWPresetsChange::sameBody (a, body ("SessionPreset", 1)));
    EXPECT_FALSE (KWPresetsChange::sameBody (a, body ("SessionPreset", 2)));
    EXPECT_FALSE (KWPresetsChange::sameBody (a, nullptr));
}
} // namespace KWPresetsChangeTests
