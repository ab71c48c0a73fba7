/*
 * Drives the sequencer model through its values and its editing operations, and checks stored
 * content, notifications and undo steps side by side. The tests build chords with chordAt, reduce
 * the stored lists to start steps or notes for comparison, and use ChangeLog to see which members
 * notified and in what order. The model is constructed on an undo manager passed to it, so each
 * test declares the manager first and lets it outlive the model. Pattern shifts notify without
 * recording a step, whereas a reset, a pad edit or an added step chord can be taken back with one
 * undo.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KWSequencerModel.h"

namespace KWSequencerModelTests
{
using KWWriteFlags::notifyAndUndo;

// The casts keep only the low eight bits: a start of 40 fits, whereas -1 would be stored as 255.
KWChord chordAt (int firstStep, int note = 60, int steps = 1)
{
    KWChord chord;
    chord.firstStep = (std::uint8_t) firstStep;
    chord.steps = (std::uint8_t) steps;
    chord.note = (std::uint8_t) note;
    return chord;
}

// Works on both list types used here, KWChordList64 and KWChordList16, and widens to int so that a
// failed comparison prints plain numbers.
template <typename List>
std::vector<int> firstSteps (const List& list)
{
    std::vector<int> result;
    for (const auto& chord : list)
        result.push_back (chord.firstStep);
    return result;
}

// Keeps the list order, so an index into the result is also the index of the chord in the list.
template <typename List>
std::vector<int> notes (const List& list)
{
    std::vector<int> result;
    for (const auto& chord : list)
        result.push_back (chord.note);
    return result;
}

/** Records, in order, which members told it about a change. */
struct ChangeLog : public KWListener
{
    std::vector<std::string> entries;

    // The callback captures this and the bare name pointer, so the log must stay at one address
    // while it is connected and the name must outlive the connection, as string literals do. The
    // new content is ignored because the tests compare the order of notifications.
    template <typename Value>
    void watch (Value& value, const char* name)
    {
        value.connect (this, [this, name] (const auto&)
                       { entries.push_back (name); });
    }

    // The members are listed by hand, so a new one can notify during a reset without any test
    // seeing it until it is added here.
    void watchAll (KWSequencerModel& m)
    {
        watch (m.enabled, "enabled");
        watch (m.globalOctave, "globalOctave");
        watch (m.steps, "steps");
        watch (m.noteLength, "noteLength");
        watch (m.linear, "linear");
        watch (m.rhythmicPreset, "rhythmicPreset");
        watch (m.noteProgression, "noteProgression");
        watch (m.notePreset, "notePreset");
        watch (m.chordsCount, "chordsCount");
        watch (m.infinityEnabled, "infinityEnabled");
        watch (m.infinityCycles, "infinityCycles");
        watch (m.activeRange, "activeRange");
        watch (m.robotEnabled, "robotEnabled");
        watch (m.zadurOzazid, "zadurOzazid");
        watch (m.humanEnabled, "humanEnabled");
        watch (m.humanChords, "humanChords");
        watch (m.padChords, "padChords");
        watch (m.lockPadsToTempo, "lockPadsToTempo");
    }
};

// Used on a fresh model and again after a reset, which holds both states to the same values.
void expectDefaults (KWSequencerModel& m)
{
    EXPECT_FALSE (m.enabled.getValue());
    EXPECT_EQ (m.globalOctave.getValue(), 0);
    EXPECT_EQ (m.steps.getValue(), 32);
    EXPECT_EQ (m.noteLength.getValue(), KWNoteLength::sixteenth);
    EXPECT_FALSE (m.linear.getValue());
    EXPECT_EQ (m.rhythmicPreset.getValue(), 8);
    // Bits 0, 5 and 7 give 1 + 32 + 128 = 161, the same keys that the order below holds.
    EXPECT_EQ (m.noteProgression.getValue().notes.to_ulong(), 161u);
    EXPECT_EQ (m.noteProgression.getValue().order, (KWNoteProgression::Order { 0, 5, 7 }));
    EXPECT_FALSE (m.noteProgression.getValue().randomize);
    EXPECT_EQ (m.notePreset.getValue(), 3);
    EXPECT_EQ (m.chordsCount.getValue(), 4);
    EXPECT_FALSE (m.infinityEnabled.getValue());
    EXPECT_EQ (m.infinityCycles.getValue(), 1);
    EXPECT_EQ (m.activeRange.getValue(), juce::Range<int> (0, 31));
    EXPECT_TRUE (m.robotEnabled.getValue());
    EXPECT_TRUE (m.zadurOzazid.getValue().empty());
    EXPECT_TRUE (m.humanEnabled.getValue());
    EXPECT_TRUE (m.humanChords.getValue().empty());
    EXPECT_TRUE (m.padChords.getValue().empty());
    EXPECT_TRUE (m.lockPadsToTempo.getValue());
}

TEST (KWSequencerModel, StartsAtItsDefaultsWithEveryUndoableMemberLinked)
{
    KWUndoManager undo;
    KWSequencerModel model (undo);

    expectDefaults (model);

    // rhythmicPreset is left out of the list, because its writes are not taken back by an undo, as
    // the reset test below shows.
    const std::vector<KWUndoManager*> links {
        model.enabled.undoManager, model.globalOctave.undoManager, model.steps.undoManager, model.noteLength.undoManager, model.linear.undoManager, model.noteProgression.undoManager, model.notePreset.undoManager, model.chordsCount.undoManager, model.infinityEnabled.undoManager, model.infinityCycles.undoManager, model.activeRange.undoManager, model.robotEnabled.undoManager, model.zadurOzazid.undoManager, model.humanEnabled.undoManager, model.humanChords.undoManager, model.padChords.undoManager, model.lockPadsToTempo.undoManager
    };

    for (const auto* link : links)
        EXPECT_EQ (link, &undo);
}

TEST (KWSequencerModel, ResetToDefaultsIsOneUndoStep)
{
    KWUndoManager undo;
    KWSequencerModel model (undo);

    model.enabled.setValue (true, notifyAndUndo);
    model.steps.setValue (16, notifyAndUndo);
    model.activeRange.setValue (juce::Range<int> (2, 9), notifyAndUndo);
    model.rhythmicPreset.setValue (12, notifyAndUndo);
    model.humanChords.setValue (KWChordList64 { chordAt (4) }, notifyAndUndo);
    KWNoteProgression progression;
    // Sets bits 0, 3, 7 and 11, unlike the default 0, 5 and 7, so a reset that skipped this member
    // would be noticed.
    progression.setNotes (std::bitset<12> (0b100010001001));
    model.noteProgression.setValue (progression, notifyAndUndo);

    // The five recorded edits above are separate steps. The reset adds just one more, so the
    // single undo that follows has to bring all five contents back together.
    model.resetToDefaults();
    expectDefaults (model);

    undo.undo();

    EXPECT_TRUE (model.enabled.getValue());
    EXPECT_EQ (model.steps.getValue(), 16);
    EXPECT_EQ (model.activeRange.getValue(), juce::Range<int> (2, 9));
    EXPECT_EQ (firstSteps (model.humanChords.getValue()), std::vector<int> { 4 });
    EXPECT_EQ (model.noteProgression.getValue(), progression);
    // The rhythm never records undo.
    EXPECT_EQ (model.rhythmicPreset.getValue(), 8);
}

TEST (KWSequencerModel, ResetOfADefaultModelNotifiesNobodyButStillMakesAStep)
{
    KWUndoManager undo;
    KWSequencerModel model (undo);

    model.enabled.setValue (true, notifyAndUndo);
    // Leaves enabled at its default but with two steps recorded, which lets the undos below be
    // told apart: the first uses up the reset's step and changes nothing, the second turns enabled
    // back to true.
    model.enabled.setValue (false, notifyAndUndo);

    ChangeLog log;
    log.watchAll (model);

    model.resetToDefaults();
    EXPECT_TRUE (log.entries.empty());

    undo.undo(); // the reset: restores what was already there
    EXPECT_TRUE (log.entries.empty());
    EXPECT_FALSE (model.enabled.getValue());

    undo.undo(); // the second edit
    EXPECT_TRUE (model.enabled.getValue());
}

TEST (KWSequencerModel, ShiftsRotateBothPatternsWithinTheSequence)
{
    struct Case
    {
        const char* name;
        int steps;
        bool right;
        std::vector<int> robotBefore, robotAfter, humanBefore, humanAfter;
    };

    // A start is moved by one and wrapped by the step count, even when it lay beyond the sequence.
    // With 16 steps, right gives (40 + 1) mod 16 = 9 and left gives (40 - 1) mod 16 = 7.
    const Case cases[] = {
        { "32 steps, right: 31 wraps to 0", 32, true, { 31, 4 }, { 0, 5 }, { 0 }, { 1 } },
        { "32 steps, left: 0 wraps to 31", 32, false, { 0, 4 }, { 31, 3 }, { 31 }, { 30 } },
        { "16 steps, right: a chord at 40 comes back at 9", 16, true, { 40 }, { 9 }, { 15 }, { 0 } },
        { "16 steps, left: a chord at 40 comes back at 7", 16, false, { 40 }, { 7 }, { 0 }, { 15 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KWUndoManager undo;
        KWSequencerModel model (undo);
        model.steps.setValue (c.steps, 1);

        KWChordList64 robot, human;
        // Chords are three steps long here, so the length check at the end can show that a shift
        // moves the start and keeps the length.
        for (const auto step : c.robotBefore)
            robot.push_back (chordAt (step, 60, 3));
        for (const auto step : c.humanBefore)
            human.push_back (chordAt (step, 60, 3));
        model.zadurOzazid.setValue (robot, 1);
        model.humanChords.setValue (human, 1);

        if (c.right)
            model.shiftPatternsRight();
        else
            model.shiftPatternsLeft();

        EXPECT_EQ (firstSteps (model.zadurOzazid.getValue()), c.robotAfter);
        EXPECT_EQ (firstSteps (model.humanChords.getValue()), c.humanAfter);
        for (const auto& chord : model.zadurOzazid.getValue())
            EXPECT_EQ (chord.steps, 3);
    }
}

TEST (KWSequencerModel, ShiftStoresTheUserPatternFirstAndRecordsNoUndo)
{
    KWUndoManager undo;
    KWSequencerModel model (undo);
    model.zadurOzazid.setValue (KWChordList64 { chordAt (2) }, notifyAndUndo);
    model.humanChords.setValue (KWChordList64 { chordAt (5) }, 1);

    // Connected after the setup writes, so the log holds only what the shift itself announces.
    ChangeLog log;
    log.watch (model.zadurOzazid, "zadurOzazid");
    log.watch (model.humanChords, "humanChords");

    model.shiftPatternsRight();
    EXPECT_EQ (log.entries, (std::vector<std::string> { "humanChords", "zadurOzazid" }));

    // Undo takes back the edit made before the shift, not the shift.
    undo.undo();
    // The recorded step holds the empty list from before the edit, so the undo drops the shifted
    // chord too. humanChords was written without undo and keeps its moved start, 5 + 1 = 6.
    EXPECT_TRUE (model.zadurOzazid.getValue().empty());
    EXPECT_EQ (firstSteps (model.humanChords.getValue()), std::vector<int> { 6 });
}

TEST (KWSequencerModel, ShiftNotifiesOnlyForNonEmptyPatterns)
{
    KWUndoManager undo;
    KWSequencerModel model (undo);

    ChangeLog log;
    log.watch (model.zadurOzazid, "zadurOzazid");
    log.watch (model.humanChords, "humanChords");

    model.shiftPatternsLeft();
    EXPECT_TRUE (log.entries.empty());

    // With one step nothing moves, but a non-empty list always notifies.
    model.steps.setValue (1, 1);
    // Flag 0 stores the list without notifying, so the single entry expected below comes from the
    // shift. The start stays where it is because (0 + 1) mod 1 = 0.
    model.humanChords.setValue (KWChordList64 { chordAt (0) }, 0);
    model.shiftPatternsRight();
    EXPECT_EQ (log.entries, std::vector<std::string> { "humanChords" });
}

TEST (KWSequencerModel, ShiftWithNoStepsLeavesThePatternsAlone)
{
    for (const auto steps : { 0, -5 })
    {
        SCOPED_TRACE (steps);
        KWUndoManager undo;
        KWSequencerModel model (undo);
        model.steps.setValue (steps, 1);
        model.zadurOzazid.setValue (KWChordList64 { chordAt (7) }, 1);

        ChangeLog log;
        log.watch (model.zadurOzazid, "zadurOzazid");
        log.watch (model.humanChords, "humanChords");

        // The two shifts would cancel out, 7 to 8 and back to 7, so the final position alone
        // proves little. The empty log is what shows that neither shift stored anything.
        model.shiftPatternsRight();
        model.shiftPatternsLeft();

        EXPECT_TRUE (log.entries.empty());
        EXPECT_EQ (firstSteps (model.zadurOzazid.getValue()), std::vector<int> { 7 });
    }
}

TEST (KWSequencerModel, SetPadChordReplacesThePadInPlaceOrAppends)
{
    struct Case
    {
        const char* name;
        int pad;
        std::vector<int> padsAfter, notesAfter;
    };

    const Case cases[] = {
        { "a pad already present is replaced in place", 3, { 0, 3, 7 }, { 10, 99, 17 } },
        { "a new pad goes to the end", 5, { 0, 3, 7, 5 }, { 10, 13, 17, 99 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KWUndoManager undo;
        KWSequencerModel model (undo);
        model.padChords.setValue (KWChordList16 { chordAt (0, 10), chordAt (3, 13), chordAt (7, 17) }, 1);

        // In the pad list the start step holds the pad number. The call overwrites the 12 in the
        // caller's own chord, so with pad 3 the chord reads 3 afterwards, while its note stays 99.
        auto chord = chordAt (12, 99);
        EXPECT_TRUE (model.setPadChord (chord, c.pad));
        EXPECT_EQ (chord.firstStep, c.pad);
        EXPECT_EQ (firstSteps (model.padChords.getValue()), c.padsAfter);
        EXPECT_EQ (notes (model.padChords.getValue()), c.notesAfter);

        // The setup list was written with flag 1 and left no step, so this undo can only take back
        // what setPadChord recorded.
        undo.undo();
        EXPECT_EQ (firstSteps (model.padChords.getValue()), (std::vector<int> { 0, 3, 7 }));
    }
}

TEST (KWSequencerModel, SetPadChordNeverGrowsAFullListOrTakesABadPad)
{
    KWUndoManager undo;
    KWSequencerModel model (undo);

    // A damaged state: sixteen chords, pad 5 missing, pad 4 twice.
    KWChordList16 full;
    for (int i = 0; i < 16; ++i)
        full.push_back (chordAt (i == 5 ? 4 : i, 40 + i));
    model.padChords.setValue (full, 1);

    ChangeLog log;
    log.watch (model.padChords, "padChords");

    auto chord = chordAt (0, 99);
    // Pad 5 is in range but absent from a list with no free place, so there is nowhere to append
    // it. A refused call must also stay silent and leave the size at 16.
    EXPECT_FALSE (model.setPadChord (chord, 5));
    EXPECT_FALSE (model.setPadChord (chord, 16));
    EXPECT_FALSE (model.setPadChord (chord, -1));
    EXPECT_TRUE (log.entries.empty());
    EXPECT_EQ (model.padChords.getValue().size(), 16u);

    // A pad present in the full list is still replaced: the first chord of that pad.
    EXPECT_TRUE (model.setPadChord (chord, 4));
    // Index 4 held note 44 and now has 99, while index 5, the second chord of pad 4, keeps 40 + 5
    // = 45.
    EXPECT_EQ (notes (model.padChords.getValue())[4], 99);
    EXPECT_EQ (notes (model.padChords.getValue())[5], 45);
}

TEST (KWSequencerModel, AddHumanStepChordAppendsAOneStepChordAsOneUndoStep)
{
    KWUndoManager undo;
    KWSequencerModel model (undo);

    KWChord chord;
    chord.note = 64;
    // A length other than 1 shows that the stored chord gets length 1 whatever the caller hands
    // in.
    chord.steps = 5;
    ASSERT_TRUE (model.addHumanStepChord (chord, 7));

    auto human = model.humanChords.getValue();
    // Asserted rather than expected, because human[0] below would read past the end of an empty
    // list.
    ASSERT_EQ (human.size(), 1u);
    EXPECT_EQ (human[0].firstStep, 7);
    EXPECT_EQ (human[0].steps, 1);
    EXPECT_EQ (human[0].note, 64);

    undo.undo();
    EXPECT_TRUE (model.humanChords.getValue().empty());

    // Outside 0..63, or with all 64 places taken, nothing is stored.
    EXPECT_FALSE (model.addHumanStepChord (chord, -1));
    EXPECT_FALSE (model.addHumanStepChord (chord, 64));
    EXPECT_TRUE (model.humanChords.getValue().empty());

    for (int step = 0; step < 64; ++step)
        ASSERT_TRUE (model.addHumanStepChord (chord, step));
    // Step 3 is in range and was accepted once in the loop, so the range check cannot be what
    // refuses it now.
    EXPECT_FALSE (model.addHumanStepChord (chord, 3));
    EXPECT_EQ (model.humanChords.getValue().size(), 64u);
}

} // namespace KWSequencerModelTests
