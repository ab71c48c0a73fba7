/*
 * Checks how a rhythm becomes a chord sequence, from bare onset lists up to the dice model's
 * undoable operations. Some tests hand slots straight to buildOnsets and layoutChords; the others
 * write the sequencer's values, run generateSequence and read the chords back from zadurOzazid.
 * Layouts are compared as pairs of first step and length, so notes and velocities need checks of
 * their own. Two counted signals tell a generation the user asked for from any other.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "core/KWListener.h"
#include "core/KWRandom.h"
#include "core/KWScopedDeferNotifications.h"
#include "engine/KWSequenceGenerator.h"
#include "helpers/EngineRig.h"
#include "helpers/ScopedTempHome.h"

namespace KWSequenceGeneratorTests
{
using KWWriteFlags::notifyOnly;

using Slots = std::vector<std::pair<int, int>>;

Slots layoutOf (const KWChordList64& chords)
{
    Slots result;
    for (const auto& c : chords)
        result.push_back ({ c.firstStep, c.steps });
    return result;
}

// insertOnset decides where each slot lands in the list. Both numbers are narrowed to 8 bits, so
// they must stay within 0 to 255; a length of 0 leaves the length to layoutChords.
KWSequenceGenerator::OnsetList onsetsOf (const Slots& slots)
{
    KWSequenceGenerator::OnsetList list;
    for (const auto& s : slots)
        KWSequenceGenerator::insertOnset (list, { (std::uint8_t) s.first, (std::uint8_t) s.second });
    return list;
}

/** The chords a user rhythm lays out over a sequence. */
Slots layUserRhythm (int rhythmSteps, const Slots& rhythm, int steps)
{
    KWSequenceGenerator::OnsetList onsets;
    KWSequenceGenerator::buildOnsets (KWSequenceGenerator::firstUserRhythm, rhythmSteps, onsetsOf (rhythm), steps, 4, onsets);
    KWChordList64 chords;
    // Needs the onsets already scaled by buildOnsets: slot { 4, 4 } of a 16 step rhythm arrives
    // here as { 2, 2 } when the sequence has 8 steps.
    KWSequenceGenerator::layoutChords (onsets, steps, chords);
    return layoutOf (chords);
}

struct SignalCounter : KWListener
{
    int generated = 0;
    int refreshed = 0;
};

class SequenceGeneration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        getThreadRandom().setSeed (99);
        dice.sequenceGenerated.connect (&counter, [this]
                                        { ++counter.generated; });
        dice.sequenceRefreshed.connect (&counter, [this]
                                        { ++counter.refreshed; });
    }

    // The connected lambdas capture the fixture, so they are cut off while it and the rig are
    // still whole.
    void TearDown() override { counter.unbindAll(); }

    // Both inputs are written first because generateSequence takes its rhythm and length from the
    // sequencer. The list comes back by value, so a test can keep it across later runs.
    KWChordList64 generate (int rhythm, int steps, bool fromUser = false)
    {
        sequencer.rhythmicPreset.setValue (rhythm, notifyOnly);
        sequencer.steps.setValue (steps, notifyOnly);
        dice.generateSequence (fromUser);
        return sequencer.zadurOzazid.getValue();
    }

    // Has to stay above the three references, which are bound through it in declaration order.
    std::unique_ptr<EngineRig> rig = std::make_unique<EngineRig>();
    EngineRig& manager = *rig;
    KWDiceModel& dice = manager.dice;
    KWSequencerModel& sequencer = manager.sequencer;
    SignalCounter counter;
};

struct FactoryCase
{
    const char* name;
    int rhythm;
    int steps;
    Slots expected;
};

TEST_F (SequenceGeneration, FactoryRhythmsScaleToTheSequenceLength)
{
    // Starts and lengths scale by the sequence's steps over the rhythm's own: STRAIGHT 4 over 8
    // steps turns { 1, 1 } into { 2, 2 }. When slots collide, the later one moves up to the next
    // free step, and it is dropped once no step is left.
    const FactoryCase cases[] = {
        { "POP #2 at its own 32 steps", 8, 32, { { 0, 4 }, { 4, 10 }, { 14, 6 }, { 20, 10 }, { 30, 2 } } },
        { "EDM #1 halved", 12, 16, { { 0, 2 }, { 2, 2 }, { 4, 4 }, { 8, 2 }, { 10, 2 }, { 12, 4 } } },
        { "STRAIGHT 4 doubled", 3, 8, { { 0, 2 }, { 2, 2 }, { 4, 2 }, { 6, 2 } } },
        { "STRAIGHT 4 at its own length", 3, 4, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 } } },
        { "STRAIGHT 16 collides and moves up", 4, 8, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 }, { 6, 1 }, { 7, 1 } } },
        { "FUTURE #2 drops the slot with no free step", 11, 5, { { 0, 2 }, { 2, 1 }, { 3, 1 }, { 4, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (layoutOf (generate (c.rhythm, c.steps)), c.expected);
    }
}

TEST_F (SequenceGeneration, NotesFollowTheKeyOrderInChordOrder)
{
    const auto chords = generate (8, 32);
    std::vector<int> notes;
    for (const auto& c : chords)
        notes.push_back (c.note);

    // The order holds three keys, so the fourth chord wraps round to the first key.
    EXPECT_EQ (notes, (std::vector<int> { 60, 65, 67, 60, 65 }));
}

TEST_F (SequenceGeneration, AbsoluteRootOffsetsKeysAndOrder)
{
    dice.absoluteChordRoot.setValue (true, notifyOnly);
    dice.root.setValue (2, notifyOnly);
    const auto chords = generate (3, 4);

    std::vector<int> notes;
    for (const auto& c : chords)
        notes.push_back (c.note);

    // The usual 60, 65, 67, 60, each raised by the root of 2.
    EXPECT_EQ (notes, (std::vector<int> { 62, 67, 69, 62 }));
}

TEST_F (SequenceGeneration, EmptyKeySelectionDrawsFromTheWholeOctave)
{
    KWNoteProgression none;
    none.notes.reset();
    none.order.clear();
    // With no keys and no order, makeKeys falls back to all twelve. The root of 5 must not carry
    // notes out of the octave, so the range below is 60 to 71 and not 65 to 76.
    const auto keys = KWSequenceGenerator::makeKeys (5, true, none);

    ASSERT_EQ (keys.numKeys, 12);
    for (int i = 0; i < 200; ++i)
    {
        const auto note = KWSequenceGenerator::noteFor (keys, i);
        EXPECT_GE (note, 60);
        EXPECT_LE (note, 71);
    }
}

TEST_F (SequenceGeneration, RandomRhythmStartsAtZeroWithDistinctSteps)
{
    sequencer.chordsCount.setValue (4, notifyOnly);
    const auto chords = generate (0, 32);

    ASSERT_EQ (chords.size(), 4u);
    EXPECT_EQ (chords[0].firstStep, 0);

    // Each chord must end where the next begins, and the last at step 32. This also shows that the
    // steps are distinct: two chords on one step leave a gap of 0, which a chord of at least 1
    // step can't match.
    for (size_t i = 0; i < chords.size(); ++i)
    {
        const auto end = i + 1 < chords.size() ? (int) chords[i + 1].firstStep : 32;
        EXPECT_LT (chords[i].firstStep, 32);
        EXPECT_EQ (chords[i].firstStep + chords[i].steps, end) << i;
    }
}

TEST_F (SequenceGeneration, RandomRhythmWithMoreChordsThanStepsMakesEveryStepAnOnset)
{
    // "Sequencer Steps" at 0 gives one step; then "Sequencer Dice" must still return.
    sequencer.chordsCount.setValue (4, notifyOnly);
    EXPECT_EQ (layoutOf (generate (0, 1)), (Slots { { 0, 1 } }));

    // 16 distinct onsets don't fit in 3 steps, so the count is held to the steps and every chord
    // lasts 1.
    sequencer.chordsCount.setValue (16, notifyOnly);
    EXPECT_EQ (layoutOf (generate (0, 3)), (Slots { { 0, 1 }, { 1, 1 }, { 2, 1 } }));
}

TEST (SequenceGeneratorUserRhythms, ScaleWithTheirLengths)
{
    const Slots rhythm { { 0, 4 }, { 4, 4 }, { 8, 8 } };
    EXPECT_EQ (layUserRhythm (16, rhythm, 8), (Slots { { 0, 2 }, { 2, 2 }, { 4, 4 } }));
    EXPECT_EQ (layUserRhythm (16, rhythm, 32), (Slots { { 0, 8 }, { 8, 8 }, { 16, 16 } }));
}

TEST (SequenceGeneratorUserRhythms, NoSlotStartsOrEndsBeyondTheStepTable)
{
    struct Case
    {
        const char* name;
        int rhythmSteps;
        Slots rhythm;
        int steps;
        Slots expected;
    };

    // In the first case the factor is 64 / 4 = 16: { 2, 2 } becomes { 32, 32 } and fills the table
    // through step 63, so { 3, 1 }, which scales to step 48, finds no room. In the second, { 0, 2
    // } times 32 covers all 64 steps by itself. A rhythm of 0 steps gives no factor, so its slots
    // stay unscaled.
    const Case cases[] = {
        { "slots pushed past step 63 are left out", 4, { { 0, 2 }, { 2, 2 }, { 3, 1 } }, 64, { { 0, 32 }, { 32, 32 } } },
        { "a long slot ends at the table's end", 2, { { 0, 2 }, { 1, 1 } }, 64, { { 0, 64 } } },
        { "a rhythm of 0 steps keeps its slots", 0, { { 0, 3 }, { 3, 2 } }, 8, { { 0, 3 }, { 3, 2 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto laid = layUserRhythm (c.rhythmSteps, c.rhythm, c.steps);
        EXPECT_EQ (laid, c.expected);

        for (const auto& s : laid)
            EXPECT_LE (s.first + s.second, 64);
    }
}

TEST (SequenceGeneratorLayout, NoChordLastsLessThanOneStep)
{
    struct Case
    {
        const char* name;
        Slots onsets;
        int steps;
        Slots expected;
    };

    // A slot of length 0 lasts until the next onset, or until the end if it is the last, but at
    // least 1 step: the gaps 2 - 2 = 0 and 8 - 9 = -1 both become 1. A given length, such as 3, is
    // kept.
    const Case cases[] = {
        { "two slots on one step", { { 2, 0 }, { 2, 3 } }, 8, { { 2, 1 }, { 2, 3 } } },
        { "a last slot at or after the end", { { 0, 0 }, { 9, 0 } }, 8, { { 0, 9 }, { 9, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KWChordList64 chords;
        KWSequenceGenerator::layoutChords (onsetsOf (c.onsets), c.steps, chords);
        EXPECT_EQ (layoutOf (chords), c.expected);
    }
}

TEST_F (SequenceGeneration, SameLayoutRefreshesAndKeepsLockedGroups)
{
    generate (8, 32);
    EXPECT_EQ (counter.refreshed, 1) << "not asked for by the user";

    auto chords = sequencer.zadurOzazid.getValue();
    chords[1].velocitiesLock = 1;
    chords[1].velocities = { { 7, 7, 7, 7, 7 } };
    sequencer.zadurOzazid.setValue (chords, notifyOnly);

    dice.velocities.setValue ({ { 50, 50, 50, 50, 50 } }, notifyOnly);
    // Rhythm and length are unchanged, so the chords keep their switches: locked chord 1 holds on
    // to 7 while chord 0 takes the dice's 50.
    const auto refreshed = generate (8, 32);

    EXPECT_EQ (counter.refreshed, 2);
    EXPECT_EQ (refreshed[1].velocitiesLock, 1) << "the chord's own switches stay";
    EXPECT_EQ (refreshed[1].velocities[0], 7);
    EXPECT_EQ (refreshed[0].velocities[0], 50);

    // Halving the steps changes the layout, so the chords are made anew and chord 1 loses its lock
    // and its 7.
    const auto rebuilt = generate (8, 16);
    EXPECT_EQ (counter.refreshed, 3);
    EXPECT_EQ (counter.generated, 0);
    EXPECT_EQ (rebuilt[1].velocitiesLock, 0);
    EXPECT_EQ (rebuilt[1].velocities[0], 50);
}

TEST_F (SequenceGeneration, TheSignalFollowsWhoAskedNotTheLayout)
{
    // The robot row fades in slowly after sequenceGenerated and quickly after sequenceRefreshed.
    const struct
    {
        const char* name;
        bool fromUser;
        int stepsBefore, stepsAfter;
        int generated, refreshed;
    } cases[] = {
        { "user, new layout", true, 32, 16, 1, 0 },
        { "user, same layout", true, 32, 32, 1, 0 },
        { "controller or infinity, new layout", false, 32, 16, 0, 1 },
        { "controller or infinity, same layout", false, 32, 32, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = layoutOf (generate (8, c.stepsBefore));
        // The run that sets up the old layout raises a signal itself, so counting starts again
        // here.
        counter.generated = counter.refreshed = 0;
        const auto after = layoutOf (generate (8, c.stepsAfter, c.fromUser));
        ASSERT_EQ (before == after, c.stepsBefore == c.stepsAfter) << "the case's layout change";
        EXPECT_EQ (counter.generated, c.generated);
        EXPECT_EQ (counter.refreshed, c.refreshed);
    }
}

TEST_F (SequenceGeneration, UndoableGenerationIsOneStepAndTheAudioThreadsIsNone)
{
    // Writes with notifyOnly leave no undo step; otherwise canUndo would be true below whatever
    // the generation did.
    sequencer.steps.setValue (32, notifyOnly);
    sequencer.rhythmicPreset.setValue (8, notifyOnly);

    {
        KWScopedDeferNotifications deferring;
        dice.generateSequence (false);
    }
    EXPECT_FALSE (manager.undoManager.canUndo());
    EXPECT_EQ (sequencer.zadurOzazid.getValue().size(), 5u);

    sequencer.rhythmicPreset.setValue (3, notifyOnly);
    dice.generateSequence (true);
    EXPECT_EQ (sequencer.zadurOzazid.getValue().size(), 4u);

    // A single undo must bring back all five chords of rhythm 8 in place of the four of rhythm 3.
    manager.undoManager.undo();
    EXPECT_EQ (layoutOf (sequencer.zadurOzazid.getValue()).size(), 5u);
}

TEST_F (SequenceGeneration, PatternOperationsRespectTheChordsOwnSwitches)
{
    generate (3, 4);
    auto chords = sequencer.zadurOzazid.getValue();
    // This one switch decides both what applyToSequence spares and which step rollSequenceStep
    // accepts. The chord mode has no such exception, so all four chords change to sync.
    chords[2].timingsInfinity = 1;
    chords[2].timings = { { 9, 9, 9, 9, 9 } };
    sequencer.zadurOzazid.setValue (chords, notifyOnly);

    dice.timings.setValue ({ { 30, 30, 30, 30, 30 } }, notifyOnly);
    dice.applyToSequence();
    dice.setSequenceChordMode (KWChordMode::sync);

    const auto applied = sequencer.zadurOzazid.getValue();
    EXPECT_EQ (applied[0].timings[0], 30);
    EXPECT_EQ (applied[2].timings[0], 9) << "a group that re-rolls keeps its own values";
    for (const auto& c : applied)
        EXPECT_EQ (c.mode, KWChordMode::sync);

    EXPECT_FALSE (dice.rollSequenceStep (0)) << "nothing re-rolls";
    EXPECT_FALSE (dice.rollSequenceStep (99));
    EXPECT_TRUE (dice.rollSequenceStep (2));
}

TEST_F (SequenceGeneration, RollingNotesIsOneUndoStep)
{
    generate (3, 4);
    // With 7 as the sole key, every chord must roll to 60 + 7 = 67.
    KWNoteProgression fifths;
    fifths.notes.reset();
    fifths.notes.set (7);
    fifths.order = { 7 };
    sequencer.noteProgression.setValue (fifths, notifyOnly);

    dice.rollSequenceNotes();
    for (const auto& c : sequencer.zadurOzazid.getValue())
        EXPECT_EQ (c.note, 67);

    // Chord 1 held 65 before the roll, so it shows the undo; chord 2 was at 67 already and would
    // prove nothing.
    manager.undoManager.undo();
    EXPECT_EQ (sequencer.zadurOzazid.getValue()[1].note, 65);
}

TEST (SequenceGeneratorUserRhythms, SavedRhythmLaysOutTheGeneratedPattern)
{
    EngineRig rig;
    auto& sequencer = rig.sequencer;

    KWChordList64 chords;
    for (const auto& [first, length] : Slots { { 0, 4 }, { 4, 4 }, { 8, 8 } })
    {
        KWChord c;
        c.firstStep = (std::uint8_t) first;
        c.steps = (std::uint8_t) length;
        chords.push_back (c);
    }
    sequencer.humanChords.setValue (chords, notifyOnly);
    sequencer.steps.setValue (16, notifyOnly);
    // A user rhythm written for 16 steps, as saving one from these chords makes it.
    KWPreparedRhythm three;
    three.stepsCount = 16;
    for (const auto& c : chords)
        three.steps.push_back ({ c.firstStep, c.steps });
    rig.userRhythms.push_back (three);
    // The first user rhythm's number selects the first entry of userRhythms, the one just added.
    sequencer.rhythmicPreset.setValue (KWSequenceGenerator::firstUserRhythm, notifyOnly);

    sequencer.steps.setValue (8, notifyOnly);
    // The rhythm keeps its own 16 steps while the sequence now has 8, so every start and length
    // halves.
    rig.dice.generateSequence (false);
    EXPECT_EQ (layoutOf (sequencer.zadurOzazid.getValue()), (Slots { { 0, 2 }, { 2, 2 }, { 4, 4 } }));
}

} // namespace KWSequenceGeneratorTests
