/*
 * Runs real plug-in instances against one presets file in a temporary home and checks what reaches
 * their lists, the file and the status line. A save shows in its own instance's list at once,
 * while the rewrite of the file ends later, so tests settle the message loop before looking at the
 * file or at an error. The failure tests block the file, the lock or the counter, save meanwhile,
 * then remove the block and expect the held change to arrive. Loads for the audio thread run on a
 * thread of their own, and the values are compared once it has been joined.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "core/KWAtomicFile.h"
#include "core/KWFileLock.h"
#include "core/KWScopedDeferNotifications.h"
#include "helpers/ChildProcess.h"
#include "helpers/MessagePump.h"
#include "helpers/PresetsLockHolder.h"
#include "helpers/ScopedReadFailure.h"
#include "helpers/ScopedTempHome.h"
#include "processor/KWManager.h"
#include "processor/KWProcessor.h"
#include "processor/presets/KWPresetBodies.h"
#include "processor/presets/KWPresetsCounter.h"
#include "processor/presets/KWPresetsJournal.h"
#include "processor/presets/KWPresetsJournals.h"
#include "processor/presets/KWPresetsLock.h"

namespace KWPresetsManagerTests
{
using KWWriteFlags::notifyOnly;
// Or-ed with notifyOnly for an edit that must be recorded as an undo step. The other writes leave
// it out, so they add nothing to the undo history that a test then inspects.
constexpr int undoable = 2;

// The chord covers steps firstStep to firstStep + steps - 1, so chordAt (4, 4) lies on steps 4 to
// 7. Both arguments are narrowed to eight bits and have to stay within 0 to 255. The note is fixed
// because the tests look at positions and counts, not at pitch.
KWChord chordAt (int firstStep, int steps)
{
    KWChord chord;
    chord.firstStep = (std::uint8_t) firstStep;
    chord.steps = (std::uint8_t) steps;
    chord.note = 60;
    return chord;
}

// Works on any list whose elements have a name, so the same helper serves an instance's lists and
// the contents read from the file. The order is kept, which makes a comparison with a StringArray
// check the order of the presets as well as their names.
template <typename List>
juce::StringArray namesOf (const List& list)
{
    juce::StringArray names;
    for (const auto& preset : list)
        names.add (preset.name);
    return names;
}

// One mark per sequencer preset in row order, so a comparison shows both which row is loaded and
// that no other row is.
std::vector<bool> loadedMarks (KWPresetsManager& presets)
{
    std::vector<bool> marks;
    for (const auto& preset : presets.sequencerPresets.getValue())
        marks.push_back (preset.loaded);
    return marks;
}

// Gives a test its own home folder and one instance working in it; further instances come from
// another() and share the same file. The manager, presets and sequencer references point into that
// first instance, so a test that resets processor must not use them afterwards.
class PresetsManager : public ::testing::Test
{
protected:
    /** One more instance on the same presets file, as a second plug-in in the host would be. */
    std::unique_ptr<KWProcessor> another() const { return std::make_unique<KWProcessor>(); }

    /** The file once every rewrite of this process has ended and been told. */
    KWPresetsFile::Contents fileContents() const
    {
        // Without this wait the read could come before a rewrite that a save has started but not
        // finished.
        settle();
        // Read through a new KWPresetsFile, so the result is what the disk holds and not what an
        // instance has listed.
        return KWPresetsFile().read();
    }

    /** Lets the message loop run until no instance of this process is rewriting the file and
        every rewrite's outcome has reached its lists and status line.
    */
    static void settle()
    {
        // The condition covers the whole process, so instances made by another() are waited for
        // too. A wait that fails is recorded without stopping the test, which then goes on to its
        // own checks.
        EXPECT_TRUE (MessagePump::runUntil ([]
                                            { return ! KWPresetsStore::anyWriting(); }));
    }

    // Declared before the processor because members are built in order and destroyed in reverse:
    // the temporary home is in place when the instance first looks for its file, and is still
    // there while the instance shuts down.
    ScopedTempHome home;
    std::unique_ptr<KWProcessor> processor = std::make_unique<KWProcessor>();
    KWManager& manager = processor->manager;
    KWPresetsManager& presets = manager.presetsManager;
    KWSequencerModel& sequencer = manager.sequencer;
};

// Saves one preset of each of the four kinds, then reads them back through an instance that has
// nothing but the file to go by.
TEST_F (PresetsManager, EveryKindSavedReachesTheFileAndAFreshInstance)
{
    // Values the later checks depend on: 24 becomes the rhythm's step count, and the chords on
    // steps 0 to 3 and 4 to 7 become its steps.
    sequencer.steps.setValue (24, notifyOnly);
    sequencer.zadurOzazid.setValue ({ chordAt (0, 4), chordAt (4, 4) }, notifyOnly);

    presets.saveSessionPreset ("Session");
    presets.saveSequencerPreset ("Sequence", 2);
    presets.savePadsPreset ("Pads");
    presets.saveRhythmicPreset ("Rhythm");

    // The save calls return before the file is written, so its existence can be checked only after
    // settling.
    settle();
    EXPECT_TRUE (KWPresetsFile::getDefaultFile().existsAsFile());

    // Made after the saves, so its lists come from what its constructor loads.
    const auto fresh = another();
    auto& loaded = fresh->manager.presetsManager;
    EXPECT_EQ (namesOf (loaded.sessionPresets.getValue()), juce::StringArray ("Session"));
    EXPECT_EQ (namesOf (loaded.padsPresets.getValue()), juce::StringArray ("Pads"));

    const auto sequencers = loaded.sequencerPresets.getValue();
    ASSERT_EQ (sequencers.size(), 1u);
    EXPECT_EQ (sequencers[0].name, "Sequence");
    EXPECT_EQ (sequencers[0].padIndex, 2);
    EXPECT_FALSE (sequencers[0].loaded) << "the loaded mark is never stored";

    const auto rhythms = loaded.rhythmicPresets.getValue();
    ASSERT_EQ (rhythms.size(), 1u);
    EXPECT_EQ (rhythms[0].stepsCount, 24);
    // Each step is written as its start followed by its length: the chords at 0 and 4, both four
    // steps long, give 0;4 and 4;4.
    EXPECT_EQ (KWPresetsXml::stepsToString (rhythms[0]), "0;4;4;4");

    // A session's body is a state body, applied as a whole.
    fresh->manager.sequencer.steps.setValue (8, notifyOnly);
    // The fresh instance was just moved to 8 steps, so finding 24 afterwards shows that the value
    // came out of the stored session.
    loaded.loadSessionPreset (0);
    EXPECT_EQ (fresh->manager.sequencer.steps.getValue(), 24);
}

// Both instances exist before the first save, so neither has the other's presets from its initial
// load. A save that wrote out just its own lists would drop what the other had saved.
TEST_F (PresetsManager, TwoInstancesOnOneFileSavingInTurnKeepBothPresets)
{
    const auto second = another();
    auto& other = second->manager.presetsManager;

    presets.saveSessionPreset ("First");
    other.saveSessionPreset ("Second");
    presets.savePadsPreset ("First pads");
    other.saveSequencerPreset ("Second sequence", KWSequencerPreset::noPad);

    // The sessions come out in the order they were saved, whichever instance saved them.
    const auto contents = fileContents();
    EXPECT_EQ (namesOf (contents.sessions), juce::StringArray ("First", "Second"));
    EXPECT_EQ (namesOf (contents.pads), juce::StringArray ("First pads"));
    EXPECT_EQ (namesOf (contents.sequencers), juce::StringArray ("Second sequence"));

    // Each instance's lists were refreshed from what it wrote.
    EXPECT_EQ (namesOf (presets.sessionPresets.getValue()), juce::StringArray ("First", "Second"));
    // The last save was made by this second instance, so its refreshed lists include the pads
    // preset that the first one had saved before.
    EXPECT_EQ (namesOf (other.padsPresets.getValue()), juce::StringArray ("First pads"));

    // A delete removes that one preset, whoever saved it, and nothing else.
    other.deleteSessionPreset (0);
    // Row 0 was "First", saved by the other instance, so a delete is not limited to an instance's
    // own presets.
    EXPECT_EQ (namesOf (fileContents().sessions), juce::StringArray ("Second"));
    // Saved by the instance that had created "First": its next write must add "Third" without
    // bringing the deleted preset back.
    presets.saveSessionPreset ("Third");
    EXPECT_EQ (namesOf (fileContents().sessions), juce::StringArray ("Second", "Third"));
    EXPECT_EQ (namesOf (fileContents().pads), juce::StringArray ("First pads"));
}

// A session's name does not identify it, so a second save under the same name adds a row instead
// of replacing the first.
TEST_F (PresetsManager, SessionsWithTheSameNameAreBothKept)
{
    presets.saveSessionPreset ("Same");
    presets.saveSessionPreset ("Same");

    EXPECT_EQ (namesOf (presets.sessionPresets.getValue()), juce::StringArray ("Same", "Same"));
    EXPECT_EQ (fileContents().sessions.size(), 2u);

    // Deleting by row has to take away one of the two equal names. A delete that matched on the
    // name alone would leave the file empty here.
    presets.deleteSessionPreset (1);
    EXPECT_EQ (fileContents().sessions.size(), 1u);
}

// With a single session, row 0 is the one valid row. The values tried are just below it, just past
// it and far past it, and for the other kinds, whose lists are empty, each of them is out of
// range.
TEST_F (PresetsManager, RowsThatDoNotExistChangeNothing)
{
    presets.saveSessionPreset ("Only");
    // Changed after the save, so that a load which wrongly fell back to the stored session would
    // show as a step count other than 12.
    sequencer.steps.setValue (12, notifyOnly);

    for (const int row : { -1, 1, 1000 })
    {
        SCOPED_TRACE (row);
        presets.loadSessionPreset (row);
        presets.deleteSessionPreset (row);
        presets.loadSequencerPreset (row);
        presets.deleteSequencerPreset (row);
        presets.loadPadsPreset (row);
        presets.deletePadsPreset (row);
        presets.deleteRhythmicPreset (row);
        // This call takes a pad slot and not a row. No sequencer preset has been saved, so there
        // is nothing on the slot to apply.
        presets.loadSequencerPresetForPad (row);
        // A read has to return something even for a row that is not there: it gives the contents
        // of a default-constructed preset.
        EXPECT_EQ (presets.readSequencerPreset (row).steps, KWSequencerPresetContents().steps);
    }

    EXPECT_EQ (presets.sessionPresets.getValue().size(), 1u);
    EXPECT_EQ (sequencer.steps.getValue(), 12);
}

// At most one sequencer preset carries the mark: saving gives it to the new row, and loading takes
// it to the row loaded.
TEST_F (PresetsManager, SavingMarksTheNewSequencerPresetLoadedAndLoadingMovesTheMark)
{
    for (const auto* name : { "a", "b", "c", "d" })
        presets.saveSequencerPreset (name, KWSequencerPreset::noPad);

    // Four saves in a row leave the mark on the last one, so each save also cleared the mark of
    // the one before.
    EXPECT_EQ (loadedMarks (presets), (std::vector<bool> { false, false, false, true }));

    presets.loadSequencerPreset (1);
    EXPECT_EQ (loadedMarks (presets), (std::vector<bool> { false, true, false, false }));

    // The mark survives a save of another kind, which refreshes every list.
    presets.savePadsPreset ("pads");
    EXPECT_EQ (loadedMarks (presets), (std::vector<bool> { false, true, false, false }));
}

// Stores one state as three kinds of preset, changes the state, then loads them one after another.
// Each load must restore its own part of the state and leave the undo history where it was.
TEST_F (PresetsManager, LoadingPresetsAppliesThemWithoutAnUndoStep)
{
    sequencer.enabled.setValue (true, notifyOnly);
    sequencer.steps.setValue (40, notifyOnly);
    sequencer.activeRange.setValue ({ 2, 30 }, notifyOnly);
    sequencer.noteLength.setValue (KWNoteLength::eighth, notifyOnly);
    sequencer.humanChords.setValue ({ chordAt (8, 2) }, notifyOnly);
    sequencer.padChords.setValue ({ chordAt (0, 1), chordAt (5, 1) }, notifyOnly);
    sequencer.lockPadsToTempo.setValue (false, notifyOnly);
    presets.saveSequencerPreset ("seq", KWSequencerPreset::noPad);
    presets.savePadsPreset ("pads");
    presets.saveSessionPreset ("session");

    // Empties the history of the setup, so the one undoable edit below is the step that the undo
    // at the end goes back over.
    manager.undoManager.clear();
    sequencer.enabled.setValue (false, notifyOnly);
    sequencer.humanChords.setValue ({}, notifyOnly);
    sequencer.padChords.setValue ({}, notifyOnly);
    sequencer.lockPadsToTempo.setValue (true, notifyOnly);
    sequencer.steps.setValue (16, notifyOnly);
    // The single edit recorded as a step, from 16 to 20. The line before sets 16 without recording
    // it, which is why undoing has to end at 16.
    sequencer.steps.setValue (20, notifyOnly | undoable);

    // Plain function pointers suffice because the lambdas capture nothing; the manager and the
    // model are handed in as arguments.
    struct Case
    {
        const char* name;
        void (*load) (KWPresetsManager&);
        void (*check) (KWSequencerModel&);
    };

    // The order matters: the sequencer case expects the pad chords to be still empty, which holds
    // only before the pads or the session case has restored them.
    const Case cases[] = {
        { "sequencer", [] (KWPresetsManager& p)
          { p.loadSequencerPreset (0); },
          [] (KWSequencerModel& s)
          {
              EXPECT_TRUE (s.enabled.getValue());
              EXPECT_EQ (s.steps.getValue(), 40);
              EXPECT_EQ (s.activeRange.getValue(), juce::Range<int> (2, 30));
              EXPECT_EQ (s.noteLength.getValue(), KWNoteLength::eighth);
              EXPECT_EQ (s.humanChords.getValue().size(), 1u);
              // The pads were emptied and the latch set to true after saving. Both must stay so,
              // even though the stored state had two pad chords and a latch of false.
              EXPECT_TRUE (s.padChords.getValue().empty()) << "pads are not part of a sequencer preset";
              EXPECT_TRUE (s.lockPadsToTempo.getValue());
          } },
        { "pads", [] (KWPresetsManager& p)
          { p.loadPadsPreset (0); },
          [] (KWSequencerModel& s)
          {
              EXPECT_EQ (s.padChords.getValue().size(), 2u);
              EXPECT_FALSE (s.lockPadsToTempo.getValue());
          } },
        { "session", [] (KWPresetsManager& p)
          { p.loadSessionPreset (0); },
          [] (KWSequencerModel& s)
          {
              EXPECT_EQ (s.steps.getValue(), 40);
              EXPECT_EQ (s.padChords.getValue().size(), 2u);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Taken anew for each case, so a failure is put down to the load that moved the index.
        const auto before = manager.undoManager.getIndex();
        c.load (presets);
        c.check (sequencer);
        EXPECT_EQ (manager.undoManager.getIndex(), before) << "loading records no step";
    }

    // Undo goes back past the loads, to the edit before them.
    manager.undoManager.undo();
    // The loads had set the steps to 40, yet undo restores the value from before the recorded
    // edit, 16, and not a value in between.
    EXPECT_EQ (sequencer.steps.getValue(), 16);
}

// Covers two incomplete pads bodies: one without a chord list, which leaves the current chords
// alone, and one with an empty chord list, which clears them. In both the latch attribute is
// absent and the latch ends up true.
TEST_F (PresetsManager, PadsPresetWithoutPadChordsChangesOnlyTheLatch)
{
    sequencer.padChords.setValue ({ chordAt (3, 1) }, notifyOnly);
    sequencer.lockPadsToTempo.setValue (false, notifyOnly);

    // An element with neither children nor attributes, so a load finds no chords to apply and no
    // latch value to read.
    auto noPads = std::make_shared<juce::XmlElement> ("PadPreset");
    auto noLatch = std::shared_ptr<juce::XmlElement> (KWPresetBodies::writePadsPreset (false, {}));
    // The body was written with a latch of false. Taking the attribute out means that the true
    // expected below can come only from the default for a missing value.
    noLatch->removeAttribute ("lockPadsToTempo");
    // Puts the bodies straight into the list, since a normal save would write them complete.
    presets.padsPresets.setValue ({ { "no pads", noPads }, { "no latch", noLatch } }, notifyOnly);

    presets.loadPadsPreset (0);
    EXPECT_EQ (sequencer.padChords.getValue().size(), 1u);
    EXPECT_TRUE (sequencer.lockPadsToTempo.getValue());

    // Set back to false, otherwise the second load would find the latch already true and the check
    // would show nothing.
    sequencer.lockPadsToTempo.setValue (false, notifyOnly);
    presets.loadPadsPreset (1);
    EXPECT_TRUE (sequencer.padChords.getValue().empty());
    EXPECT_TRUE (sequencer.lockPadsToTempo.getValue());
}

// Two presets share slot 2 with another slot's preset saved between them. They are applied in list
// order, so the later one decides the final values and takes the loaded mark.
TEST_F (PresetsManager, LoadPresetForAPadAppliesEveryPresetOnThatSlotInOrder)
{
    sequencer.steps.setValue (10, notifyOnly);
    presets.saveSequencerPreset ("first on 2", 2);
    sequencer.steps.setValue (20, notifyOnly);
    presets.saveSequencerPreset ("on 5", 5);
    sequencer.steps.setValue (30, notifyOnly);
    presets.saveSequencerPreset ("second on 2", 2);

    // A count that none of the presets holds, so both a missing and an unwanted load can be told
    // from the result.
    sequencer.steps.setValue (64, notifyOnly);
    presets.loadSequencerPresetForPad (7);
    EXPECT_EQ (sequencer.steps.getValue(), 64) << "no preset on the slot: nothing happens";

    presets.loadSequencerPresetForPad (2);
    // 30 comes from the second preset on slot 2. The 10 of the first is overwritten by it, and the
    // 20 belongs to slot 5, which is not touched.
    EXPECT_EQ (sequencer.steps.getValue(), 30);
    EXPECT_EQ (loadedMarks (presets), (std::vector<bool> { false, false, true }));
}

// Makes the same call as a load for a pad on the message thread, but from another thread, where
// the values must be applied by the call itself and the list's mark may follow later.
TEST_F (PresetsManager, LoadPresetForAPadOnTheAudioThreadAppliesThePreparedPreset)
{
    sequencer.steps.setValue (12, notifyOnly);
    sequencer.humanChords.setValue ({ chordAt (0, 3), chordAt (3, 3) }, notifyOnly);
    sequencer.rhythmicPreset.setValue (15, notifyOnly);
    presets.saveSequencerPreset ("on 4", 4);
    presets.saveSequencerPreset ("elsewhere", KWSequencerPreset::noPad);

    // Moves all three values away from what was saved, so each check after the load shows that
    // value being applied.
    sequencer.steps.setValue (32, notifyOnly);
    sequencer.humanChords.setValue ({}, notifyOnly);
    sequencer.rhythmicPreset.setValue (3, notifyOnly);

    std::thread audio ([this]
                       {
        // Lives until the load has returned, so the notifications for the values it sets are
        // deferred for the whole of it.
        const KWScopedDeferNotifications defer;
        presets.loadSequencerPresetForPad (4); });
    // Joining first makes the reads below free of a race with the load. The message loop is not
    // run in between, so the values checked are those the call has set by itself.
    audio.join();

    EXPECT_EQ (sequencer.steps.getValue(), 12);
    EXPECT_EQ (sequencer.humanChords.getValue().size(), 2u);
    EXPECT_EQ (sequencer.rhythmicPreset.getValue(), 15);

    // The loaded mark follows on the message thread.
    EXPECT_TRUE (MessagePump::runUntil ([this]
                                        { return loadedMarks (presets) == std::vector<bool> { true, false }; }));
}

// A sequencer preset stores its rhythm as an index. When that index no longer names a rhythm, the
// load applies everything else and leaves the selection as it is.
TEST_F (PresetsManager, SequencerPresetWithARhythmNoLongerThereKeepsTheCurrentRhythm)
{
    for (const auto* name : { "r0", "r1", "r2" })
        presets.saveRhythmicPreset (name);

    // Factory rhythms take indexes 0 to 17, so r0, r1 and r2 are 18, 19 and 20, and saving r2 has
    // selected it.
    ASSERT_EQ (sequencer.rhythmicPreset.getValue(), 20);
    sequencer.steps.setValue (50, notifyOnly);
    presets.saveSequencerPreset ("uses r2", 3);

    // Selects r0, whose index stays valid when row 2 goes. After the delete the highest index is
    // 19, and the 20 held by the preset points past the end.
    sequencer.rhythmicPreset.setValue (18, notifyOnly);
    presets.deleteRhythmicPreset (2);
    ASSERT_EQ (presets.getNumUserRhythms(), 2);

    // Differs from the stored 50, so the load is seen to have happened even though the rhythm does
    // not change.
    sequencer.steps.setValue (8, notifyOnly);
    presets.loadSequencerPreset (0);
    EXPECT_EQ (sequencer.rhythmicPreset.getValue(), 18);
    EXPECT_EQ (sequencer.steps.getValue(), 50);

    // The audio thread's prepared copy follows the same rule.
    sequencer.steps.setValue (8, notifyOnly);
    // The preset was bound to slot 3 while its rhythm existed, and the rhythm was deleted later,
    // so what is prepared for this thread has to take the deletion into account.
    std::thread audio ([this]
                       {
        const KWScopedDeferNotifications defer;
        presets.loadSequencerPresetForPad (3); });
    audio.join();
    EXPECT_EQ (sequencer.rhythmicPreset.getValue(), 18);
    EXPECT_EQ (sequencer.steps.getValue(), 50);
}

// A step begins wherever a chord of either pattern begins or ends, and lasts until the next such
// boundary. Stretches that no chord covers give no step.
TEST_F (PresetsManager, UserRhythmComesFromTheBoundariesOfBothPatterns)
{
    struct Case
    {
        const char* name;
        KWChordList64 robot, human;
        std::set<KWRhythmicPreset::Step> steps;
    };

    // In the first case the chords cover 0 to 3, 4 to 7 and 2 alone, so the boundaries are 0, 2,
    // 3, 4 and 8 and the lengths 2, 1, 1 and 4. In the third, steps 2 to 5 are silent and produce
    // nothing. In the last, 60 + 10 would end at 70 and is cut at 64, leaving a length of 4.
    const Case cases[] = {
        { "robot 0..3 and 4..7, human on 2", { chordAt (0, 4), chordAt (4, 4) }, { chordAt (2, 1) }, { { 0, 2 }, { 2, 1 }, { 3, 1 }, { 4, 4 } } },
        { "both empty", {}, {}, {} },
        { "a gap between chords", { chordAt (0, 2) }, { chordAt (6, 2) }, { { 0, 2 }, { 6, 2 } } },
        { "a chord past the last step", { chordAt (60, 10) }, {}, { { 60, 4 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The count of 16 is carried into the result but does not cut the steps: the last case
        // keeps a step at 60.
        const auto rhythm = KWPresetsManager::deriveRhythm ("r", c.robot, c.human, 16);
        EXPECT_EQ (rhythm.steps, c.steps);
        EXPECT_EQ (rhythm.stepsCount, 16);
    }
}

// The selection is an index, so a deletion can make it point at another rhythm or at none. This
// follows it through saves, a deletion in the same instance and one made by another.
TEST_F (PresetsManager, SavingARhythmSelectsItAndDeletingOneKeepsTheSelectionOnItsRhythm)
{
    // Nothing has been put into either pattern, so the rhythm has no steps. It is still saved and
    // selected, at the first index after the 18 factory rhythms.
    presets.saveRhythmicPreset ("empty");
    EXPECT_EQ (sequencer.rhythmicPreset.getValue(), 18);
    EXPECT_TRUE (presets.getRhythmicPreset (18).steps.empty());

    presets.saveRhythmicPreset ("second");
    presets.saveRhythmicPreset ("third");
    presets.saveRhythmicPreset ("fourth");
    // The fourth user rhythm is row 3, so its index is 18 + 3 = 21.
    EXPECT_EQ (sequencer.rhythmicPreset.getValue(), 21) << "three user rhythms were there";

    // The list moves the selection first (row 3 becomes row 2), then deletes row 0.
    sequencer.rhythmicPreset.setValue (20, notifyOnly);
    // The selection has just gone from 21 to 20. Once row 0 is gone, "fourth" is row 2, index 20,
    // so the delete must not lower the index a second time.
    presets.deleteRhythmicPreset (0);
    EXPECT_EQ (namesOf (presets.rhythmicPresets.getValue()), juce::StringArray ("second", "third", "fourth"));
    EXPECT_EQ (presets.getRhythmicPreset (sequencer.rhythmicPreset.getValue()).name, "fourth");

    // Another instance deletes the selected rhythm: the next save leaves a rhythm that exists.
    {
        // Row 2 is "fourth", the one selected in the first instance. The scope ends this second
        // instance before the first one saves.
        const auto second = another();
        second->manager.presetsManager.deleteRhythmicPreset (2);
    }
    // Saving any kind refreshes all lists. Two user rhythms remain, so 19 is the last valid index;
    // the selected 20 is past it and the selection falls back to 0.
    presets.saveSessionPreset ("refresh");
    settle();
    EXPECT_EQ (presets.getNumUserRhythms(), 2);
    EXPECT_EQ (sequencer.rhythmicPreset.getValue(), 0);
}

// One index runs over the factory rhythms and then the user's own. An index outside both yields
// the same rhythm name as index 0, so callers have to look at the returned bool to tell the two
// apart.
TEST_F (PresetsManager, RhythmIndexesNameFactoryThenUserRhythms)
{
    sequencer.zadurOzazid.setValue ({ chordAt (0, 8) }, notifyOnly);
    presets.saveRhythmicPreset ("mine");

    struct Case
    {
        int index;
        const char* name;
        bool exists;
    };

    // With one user rhythm the valid indexes are 0 to 18. The cases take both ends of the factory
    // range, the user rhythm, and the first index beyond each end.
    const Case cases[] = {
        { 0, "RANDOM", true },
        { 17, "CRIMSON #2", true },
        { 18, "mine", true },
        { 19, "RANDOM", false },
        { -1, "RANDOM", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        // Depends on the index alone, so 19 is not a factory index even though its lookup returns
        // a factory name.
        EXPECT_EQ (KWPresetsManager::isFactoryRhythmicPreset (c.index), c.index >= 0 && c.index < 18);

        const auto rhythm = presets.getRhythmicPreset (c.index);
        EXPECT_EQ (rhythm.name, c.name);

        KWPreparedRhythm prepared;
        // The return value says whether the index exists. The prepared rhythm is compared in
        // either case, since it has to match the fallback when the result is false.
        EXPECT_EQ (presets.getPreparedRhythm (c.index, prepared), c.exists);
        EXPECT_EQ (prepared.stepsCount, rhythm.stepsCount);
        // Stops the test on a difference in size, because the comparison below reads as many
        // elements from the second container as the first one holds.
        ASSERT_EQ (prepared.steps.size(), rhythm.steps.size());
        EXPECT_TRUE (std::equal (prepared.steps.begin(), prepared.steps.end(), rhythm.steps.begin()));
    }
}

// Choosing a slot in the list is held in memory and prepared for the audio thread straight away,
// but goes to the file only along with a later save.
TEST_F (PresetsManager, SlotChosenInTheListReachesTheFileWithTheNextSave)
{
    presets.saveSequencerPreset ("seq", KWSequencerPreset::noPad);

    // getValue is used here as a copy to edit; the change takes effect when the whole list is set
    // again.
    auto list = presets.sequencerPresets.getValue();
    list[0].padIndex = 9;
    presets.sequencerPresets.setValue (list, notifyOnly);
    EXPECT_EQ (fileContents().sequencers[0].padIndex, KWSequencerPreset::noPad) << "a slot change alone writes nothing";

    // A save of another kind is enough to take the slot along, so the binding does not depend on
    // saving that sequencer preset again.
    presets.savePadsPreset ("pads");
    EXPECT_EQ (fileContents().sequencers[0].padIndex, 9);

    // The slot is prepared for the audio thread as soon as it is chosen.
    sequencer.steps.setValue (3, notifyOnly);
    std::thread audio ([this]
                       {
        const KWScopedDeferNotifications defer;
        presets.loadSequencerPresetForPad (9); });
    audio.join();
    // The step count had not been changed when "seq" was saved, so 32 is the count a new sequencer
    // starts with.
    EXPECT_EQ (sequencer.steps.getValue(), 32);
}

// A change that could not be written stays with the instance and goes out with a later save, ahead
// of that save's own change.
TEST_F (PresetsManager, APresetSavedWhileTheFileCannotBeWrittenReachesItWithTheNextSave)
{
    presets.saveSessionPreset ("before");
    settle();

    // A folder under the file's name blocks both reading and replacing it, whatever permissions
    // the test runs with.
    const auto file = KWPresetsFile::getDefaultFile();
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());

    presets.saveSessionPreset ("while blocked");
    // A second attempt with no new change. It must fail as the first did, and neither lose the
    // waiting preset nor list it twice.
    presets.save();
    settle();
    EXPECT_TRUE (presets.holdsUnwrittenChanges()) << "the file was not written";
    EXPECT_EQ (namesOf (presets.sessionPresets.getValue()), juce::StringArray ("before", "while blocked"));
    EXPECT_TRUE (file.isDirectory()) << "a folder in the file's place is left alone";

    ASSERT_TRUE (file.deleteRecursively());
    // "before" had already been written, so it was no longer waiting and went with the deleted
    // file. Only "while blocked" is still owed to the disk when this save starts.
    presets.saveSessionPreset ("after");

    // The file had lost "before" meanwhile; what this instance saved since reached it.
    EXPECT_EQ (namesOf (fileContents().sessions), juce::StringArray ("while blocked", "after"));
    EXPECT_EQ (namesOf (presets.sessionPresets.getValue()), juce::StringArray ("while blocked", "after"));
}

// When the file exists but cannot be read, its contents are unknown, and writing anyway would
// replace them. The file must stay as it was while the new preset is kept in the list.
TEST_F (PresetsManager, SaveIntoAFileThatCannotBeReadKeepsTheListsAndTheFile)
{
    presets.saveSessionPreset ("first");
    presets.saveSessionPreset ("second");
    settle();
    // Kept as raw text, so even a rewrite that happened to hold the same presets in another form
    // would be noticed.
    const auto before = presets.presetsFile.loadFileAsString();

    // On the heap so that the failure can be ended in the middle of the test.
    auto failing = std::make_unique<ScopedReadFailure> (presets.presetsFile);

    presets.saveSessionPreset ("third");
    // Looked at before settling: the list has the new preset as soon as the save returns, whatever
    // becomes of the write.
    const auto lists = presets.sessionPresets.getValue();
    ASSERT_EQ (lists.size(), 3u);
    EXPECT_EQ (lists[2].name, "third");
    settle();
    EXPECT_TRUE (presets.saveError.getValue().isNotEmpty());
    settle();
    EXPECT_EQ (presets.presetsFile.loadFileAsString(), before);

    // Once the file reads again, the kept save reaches it with the next one.
    failing.reset();
    presets.save();
    settle();
    EXPECT_FALSE (presets.holdsUnwrittenChanges()) << "the file was written";
    settle();
    EXPECT_TRUE (presets.saveError.getValue().isEmpty());
    settle();
    // All three are there: the two already in the file were merged with the kept one, not replaced
    // by it.
    EXPECT_EQ (KWPresetsFile (presets.presetsFile).read().sessions.size(), 3u);
}

// The lock is held by a real second process. The save must return at once, and the write must
// follow without another save being made.
TEST_F (PresetsManager, SaveThatFindsTheFileLockedIsKeptAndTriedAgainWithoutBlocking)
{
    const auto file = presets.presetsFile;
    // Another process holds the presets lock until it is told to let go.
    PresetsLockHolder holder (file);
    // Without this the test would go on with a free lock and prove nothing about waiting.
    ASSERT_TRUE (holder.isHolding());

    // The save returns with the preset listed and the file not yet written: it did not wait
    // for the holder, which would have let it write.
    presets.saveSessionPreset ("while locked");
    EXPECT_EQ (presets.sessionPresets.getValue().size(), 1u);
    settle();
    EXPECT_FALSE (file.existsAsFile());

    EXPECT_EQ (holder.letGo(), 0);
    // No further save is made, so the preset can arrive only through the instance's own retry.
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return KWPresetsFile (file).read().sessions.size() == 1; }));
}

// The instance is gone before the lock is free, so its changes survive only in a journal. Whoever
// next takes the lock has to merge them.
TEST_F (PresetsManager, AnInstanceEndedWhileAnotherHoldsTheLockHasItsChangesWrittenOnceTheLockIsFree)
{
    // The two ways the leftover journal gets merged: an update that brings no change of its own,
    // or the load made by a new instance.
    struct Case
    {
        const char* who;
        bool byLoad;
    };
    const Case cases[] = { { "the next writer", false }, { "the next load", true } };
    const auto file = presets.presetsFile;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.who);
        // Another process holds the presets lock until it is told to let go.
        PresetsLockHolder holder (file, 60000);
        // The lock must be held before the instance is made, or its saves would go straight to the
        // file and leave no journal.
        ASSERT_TRUE (holder.isHolding());

        {
            auto ending = another();
            auto& endingPresets = ending->manager.presetsManager;
            endingPresets.saveSessionPreset (juce::String (c.who) + " session");
            endingPresets.savePadsPreset (juce::String (c.who) + " pads");
            endingPresets.saveSequencerPreset (juce::String (c.who) + " sequence", 4);
            // Moves the preset from slot 4 to 6 after it was saved. The add and the later binding
            // are separate changes, and the 6 expected at the end shows that they were merged in
            // the order made.
            endingPresets.setSequencerPadIndex (0, 6);
            settle();
            EXPECT_EQ (endingPresets.saveError.getValue(), juce::String()) << "not said before the retries ran out";
        }

        // The instance ended without waiting for the lock: it is still held, and the file does
        // not have the changes yet.
        settle();
        // Plain read() leaves the journals out, so it shows the file alone. The changes are on
        // disk nonetheless, as the journal check after it confirms.
        EXPECT_EQ (namesOf (KWPresetsFile (file).read().sessions).size(), 0);
        settle();
        EXPECT_FALSE (KWPresetsJournals::findJournals (file).isEmpty());
        EXPECT_EQ (holder.letGo(), 0) << "the lock was held until the instance had ended";

        // The instance made here is a temporary that ends at once; loading in its constructor is
        // all that is needed.
        if (c.byLoad)
            another();
        else
            EXPECT_TRUE (KWPresetsFile (file).update ({}));

        const auto contents = fileContents();
        EXPECT_EQ (namesOf (contents.sessions), juce::StringArray (juce::String (c.who) + " session"));
        EXPECT_EQ (namesOf (contents.pads), juce::StringArray (juce::String (c.who) + " pads"));
        ASSERT_EQ (contents.sequencers.size(), 1u);
        EXPECT_EQ (contents.sequencers[0].padIndex, 6) << "the binding made after the save";
        settle();
        // Once merged, a journal has to be gone, or its changes could be applied to the file
        // again.
        EXPECT_TRUE (KWPresetsJournals::findJournals (file).isEmpty());

        // Each case starts without a file, so the exact lists expected are not mixed with those of
        // the case before.
        ASSERT_TRUE (file.deleteFile());
    }
}

// The status line must give a cause while a write is failing, say which list it belongs to, and be
// empty again after a write that succeeds.
TEST_F (PresetsManager, SaveErrorSaysWhyAWriteFailedAndClearsWithTheNextGoodOne)
{
    const auto file = presets.presetsFile;
    presets.saveSessionPreset ("before");
    settle();
    EXPECT_EQ (presets.saveError.getValue(), juce::String());

    // A folder in the file's place: the change is journaled, the file cannot be written.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    presets.savePadsPreset ("while blocked");
    settle();
    EXPECT_TRUE (presets.saveError.getValue().startsWith ("Presets file unreadable")) << presets.saveError.getValue();
    settle();
    // The failed change was a pads preset, so the line is shown with the pads list.
    EXPECT_EQ (presets.saveErrorList.getValue(), (int) KWPresetsManager::padsList);
    settle();
    EXPECT_LE (presets.saveError.getValue().length(), 80) << "one short line";

    ASSERT_TRUE (file.deleteRecursively());
    // A session save clears the error although a pads preset caused it, because this write takes
    // the waiting pads change along.
    presets.saveSessionPreset ("after");
    settle();
    EXPECT_EQ (presets.saveError.getValue(), juce::String());
    EXPECT_EQ (namesOf (fileContents().pads), juce::StringArray ("while blocked"));
}

// An unusable lock is not the same as a busy one: it has a cause worth showing at once. The file
// must not be written without the lock, and the changes wait until it can be opened.
TEST_F (PresetsManager, ALockThatCannotBeOpenedWritesNothingLosesNothingAndSaysWhy)
{
    // plant puts the obstacle in place and returns false if it could not, which stops the test.
    // reason is a part of the system's own error text that has to reach the status line.
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> plant;
        const char* reason;
    };

    // What another account or user could leave in the lock's place; root opens files whatever
    // their permissions, but never a folder, and the lock is never followed through a link.
    const Case cases[] = {
        { "a folder", [] (const juce::File& lock)
          { return lock.createDirectory().wasOk(); },
          "Is a directory" },
        { "a link", [] (const juce::File& lock)
          { return lock.getSiblingFile ("elsewhere").replaceWithText ("") && lock.getSiblingFile ("elsewhere").createSymbolicLink (lock, true); },
          "symbolic links" },
    };

    const auto file = presets.presetsFile;
    presets.saveSessionPreset ("before");
    settle();
    const auto lock = KWPresetsLock::fileFor (file);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        settle();
        // Taken again for each case, since the first case ends with the file rewritten.
        const auto before = file.loadFileAsString();
        // The earlier save left an ordinary lock file there, and the obstacle needs its name.
        ASSERT_TRUE (lock.deleteFile());
        ASSERT_TRUE (c.plant (lock));

        presets.saveSessionPreset (juce::String ("while ") + c.what);
        presets.savePadsPreset ("pads");
        settle();
        EXPECT_EQ (file.loadFileAsString(), before) << "nothing written without the lock";
        settle();
        EXPECT_TRUE (presets.holdsUnwrittenChanges());
        settle();
        // The quoted name tells the user that the lock is at fault and not the presets file beside
        // it.
        EXPECT_TRUE (presets.saveError.getValue().contains ("\"presets.xml.lock\"")) << presets.saveError.getValue();
        settle();
        EXPECT_TRUE (presets.saveError.getValue().contains (c.reason)) << presets.saveError.getValue();
        settle();
        EXPECT_LE (presets.saveError.getValue().length(), 80) << "one short line";

        // A fresh instance cannot merge either, and shows what the file and the journals hold.
        {
            // Has made no change of its own, so whatever it reports comes from its load. It still
            // lists the waiting session, read from the journal.
            auto other = another();
            settle();
            EXPECT_TRUE (namesOf (other->manager.presetsManager.sessionPresets.getValue()).contains (juce::String ("while ") + c.what));
            settle();
            EXPECT_TRUE (other->manager.presetsManager.saveError.getValue().startsWith ("Cannot lock"));
        }

        // Once the lock can be used again, the next try writes every change.
        ASSERT_TRUE (lock.deleteRecursively());
        // Removing the obstacle is all the test does; the instance has to notice by trying again.
        EXPECT_TRUE (MessagePump::runUntil ([&]
                                            { return ! presets.holdsUnwrittenChanges(); }));
        EXPECT_TRUE (namesOf (fileContents().sessions).contains (juce::String ("while ") + c.what));
        // Each case adds one pads preset under the same name. c refers to an element of cases, so
        // the pointer difference is its position: one preset after the first case, two after the
        // second.
        EXPECT_EQ (namesOf (fileContents().pads).size(), (int) (&c - cases) + 1);
        settle();
        EXPECT_EQ (presets.saveError.getValue(), juce::String());
        // Removes the target that the link case had created; in the folder case there is no such
        // file and the call does nothing.
        lock.getSiblingFile ("elsewhere").deleteFile();
    }
}

// One unreadable journal must neither stop other changes from being written nor be thrown away. It
// is reported until it can be read, then merged.
TEST_F (PresetsManager, AJournalThatCannotBeReadIsSaidUnderTheListAndKept)
{
    presets.saveSessionPreset ("before");
    settle();
    // A journal made by the test itself, standing for one left by another instance, with a single
    // session in it.
    KWPresetsJournal unreadable (presets.presetsFile);
    ASSERT_TRUE (unreadable.append ({ KWPresetsChanges::entry (KWPresetsChanges::Operation::add, KWSessionPreset { "held", std::make_shared<juce::XmlElement> ("SessionPreset") }) }));
    // Drops the extension but keeps the dot. From a name such as presets.xml.1.journal this leaves
    // "presets.xml.1.", which still matches once the file is renamed to presets.xml.1.claimed, but
    // does not match presets.xml.10.journal.
    const auto stem = unreadable.getFile().getFileNameWithoutExtension() + ".";

    auto failing = std::make_unique<ScopedReadFailure> ([stem] (const juce::File& f)
                                                        { return f.getFileName().startsWith (stem); });

    presets.saveSessionPreset ("after");
    settle();
    EXPECT_TRUE (presets.saveError.getValue().startsWith ("Some preset changes could not be read")) << presets.saveError.getValue();
    // "held" is missing and "after" is present: the readable change went in while the other one
    // waits.
    EXPECT_EQ (namesOf (fileContents().sessions), juce::StringArray ("before", "after"));
    settle();
    // The journal of the successful save is gone, so the one left is the one that could not be
    // read.
    EXPECT_EQ (KWPresetsJournals::findJournals (presets.presetsFile).size(), 1);

    // Also what a new instance says when it loads.
    const auto fresh = another();
    settle();
    EXPECT_TRUE (fresh->manager.presetsManager.saveError.getValue().startsWith ("Some preset changes could not be read"));

    // Once it reads, the next write brings its change in, late (after the change journaled for
    // that write), and the line clears.
    failing.reset();
    presets.saveSessionPreset ("last");
    settle();
    EXPECT_EQ (presets.saveError.getValue(), juce::String());
    // "held" was journaled before "after" and "last", yet comes behind both, because changes
    // already written are not reordered for one that turns up late.
    EXPECT_EQ (namesOf (fileContents().sessions).joinIntoString (","), juce::String ("before,after,last,held"));
    settle();
    EXPECT_TRUE (KWPresetsJournals::findJournals (presets.presetsFile).isEmpty());
}

// While another instance holds the counter lock, a save is not held up: it returns with the change
// on disk in the journal, still to be numbered, the list shows it, and it reaches the file by
// itself once the counter is free.
TEST_F (PresetsManager, ABusyCounterIsNotWaitedForTheSaveIsOnDiskAndReachesTheFileLater)
{
    const auto file = presets.presetsFile;
    presets.saveSessionPreset ("before");
    settle();
    // Taken with no waiting time and kept by the test, so the instance finds the counter busy for
    // as long as this object lives.
    auto counter = std::make_unique<KWFileLock> (KWPresetsCounter::fileFor (file), 0, "presets counter");
    ASSERT_TRUE (counter->isHeld()) << counter->getError();

    presets.saveSessionPreset ("while counted");
    presets.savePadsPreset ("pads while counted");

    // On disk before the lock is let go, and listed.
    const auto waiting = KWPresetsFile (file).readWithJournals();
    // Read without settling first, so the changes must have been on disk when the save calls
    // returned. The file alone might not have them, hence the read that includes the journals.
    EXPECT_EQ (namesOf (waiting.sessions), juce::StringArray ("before", "while counted"));
    EXPECT_EQ (namesOf (waiting.pads), juce::StringArray ("pads while counted"));
    EXPECT_EQ (namesOf (presets.sessionPresets.getValue()), juce::StringArray ("before", "while counted"));
    EXPECT_EQ (namesOf (presets.padsPresets.getValue()), juce::StringArray ("pads while counted"));
    settle();
    // Even after settling, the changes count as unwritten: being in a journal is not the same as
    // being in the file.
    EXPECT_TRUE (presets.holdsUnwrittenChanges());

    counter.reset();
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return ! presets.holdsUnwrittenChanges(); }));
    EXPECT_EQ (namesOf (fileContents().sessions), juce::StringArray ("before", "while counted"));
    EXPECT_EQ (namesOf (fileContents().pads), juce::StringArray ("pads while counted"));
    settle();
    EXPECT_EQ (presets.saveError.getValue(), juce::String());
}

// Both locks held by others for longer than the instance lives: its saves stay on disk, and the
// next instance finds them.
TEST_F (PresetsManager, AnInstanceEndedWhileBothLocksAreHeldLeavesItsSavesOnDiskForTheNext)
{
    const auto file = presets.presetsFile;
    // With the presets lock taken the file cannot be rewritten, and with the counter taken the
    // changes cannot be numbered, so the journal is the one place the saves can go.
    auto lock = std::make_unique<KWPresetsLock> (file, 0);
    auto counter = std::make_unique<KWFileLock> (KWPresetsCounter::fileFor (file), 0, "presets counter");
    ASSERT_TRUE (lock->isHeld() && counter->isHeld());

    {
        auto ending = another();
        ending->manager.presetsManager.saveSessionPreset ("one");
        ending->manager.presetsManager.saveSessionPreset ("two");
        EXPECT_EQ (namesOf (ending->manager.presetsManager.sessionPresets.getValue()), juce::StringArray ("one", "two"));
    }

    settle();
    // Checked with the instance already gone: ending it neither waited for the locks nor wrote the
    // file without them.
    EXPECT_FALSE (file.existsAsFile());
    lock.reset();
    counter.reset();

    // The lists of a newly made instance are read at once, so its load has already taken in the
    // unnumbered changes, in the order they were saved.
    EXPECT_EQ (namesOf (another()->manager.presetsManager.sessionPresets.getValue()), juce::StringArray ("one", "two"));
    EXPECT_EQ (namesOf (fileContents().sessions), juce::StringArray ("one", "two"));
}

// A merge that cannot claim the journals (the counter is busy) writes a file without this
// instance's waiting save: the list keeps it all the same, and a retry brings it in.
TEST_F (PresetsManager, AMergeThatCannotClaimKeepsTheOwnWaitingSaveListedAndBringsItLater)
{
    const auto file = presets.presetsFile;
    presets.saveSessionPreset ("first");

    // Held across the next save only, so that "waiting" goes to the journal and is not yet in the
    // file.
    auto lock = std::make_unique<KWPresetsLock> (file, 0);
    presets.saveSessionPreset ("waiting");
    lock.reset();

    // From here the presets lock is free and the counter is not: the file can be rewritten, but
    // the journals cannot be claimed for it.
    auto counter = std::make_unique<KWFileLock> (KWPresetsCounter::fileFor (file), 0, "presets counter");
    ASSERT_TRUE (counter->isHeld());
    presets.owner.getPresetsSequencer().steps.setValue (12, notifyOnly);
    presets.savePadsPreset ("pads");
    // The lists are refreshed from a file that lacks "waiting", and the instance has to put its
    // own unwritten change back on top.
    EXPECT_EQ (namesOf (presets.sessionPresets.getValue()), juce::StringArray ("first", "waiting"));
    EXPECT_EQ (namesOf (presets.padsPresets.getValue()), juce::StringArray ("pads"));
    settle();
    EXPECT_TRUE (presets.holdsUnwrittenChanges());

    counter.reset();
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return ! presets.holdsUnwrittenChanges(); }));
    EXPECT_EQ (namesOf (fileContents().sessions), juce::StringArray ("first", "waiting"));
    EXPECT_EQ (namesOf (fileContents().pads), juce::StringArray ("pads"));
    // After the late merge "waiting" is listed once: the copy kept in the list and the one now in
    // the file are not both shown.
    EXPECT_EQ (namesOf (presets.sessionPresets.getValue()), juce::StringArray ("first", "waiting"));
}

// A counter that cannot be used is said, naming the counter; the change is on disk meanwhile and
// reaches the file once it can be used.
TEST_F (PresetsManager, ACounterThatCannotBeUsedIsSaidAndTheChangeStillReachesTheDisk)
{
    const auto file = presets.presetsFile;
    presets.saveSessionPreset ("before");
    settle();
    const auto counter = KWPresetsCounter::fileFor (file);
    // The counter file exists from the first save, and a folder can take its name only once it is
    // gone.
    ASSERT_TRUE (counter.deleteFile());
    ASSERT_TRUE (counter.createDirectory());

    presets.saveSessionPreset ("while unusable");
    settle();
    // The presets file itself is in order here, so the line has to name the counter.
    EXPECT_TRUE (presets.saveError.getValue().contains ("\"presets.xml.counter\"")) << presets.saveError.getValue();
    settle();
    EXPECT_LE (presets.saveError.getValue().length(), 80) << "one short line";
    settle();
    EXPECT_EQ (namesOf (KWPresetsFile (file).readWithJournals().sessions), juce::StringArray ("before", "while unusable"));
    EXPECT_EQ (namesOf (presets.sessionPresets.getValue()), juce::StringArray ("before", "while unusable"));

    ASSERT_TRUE (counter.deleteRecursively());
    // Waits for both conditions, since the line may clear a little after the change has been
    // written.
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return ! presets.holdsUnwrittenChanges() && presets.saveError.getValue().isEmpty(); }));
    EXPECT_EQ (namesOf (fileContents().sessions), juce::StringArray ("before", "while unusable"));
}

// A write that failed is tried again by itself; the line names the cause and clears once the
// change is written.
TEST_F (PresetsManager, AFailedWriteIsTriedAgainByItselfAndTheLineClears)
{
    // fail sets up the obstacle and returns the function that removes it, so each case keeps its
    // own way of undoing what it did.
    struct Case
    {
        const char* name;
        std::function<std::function<void()> (const juce::File&)> fail;
    };
    const Case cases[] = {
        { "unreadable file", [] (const juce::File& f)
          {
              // Shared because std::function needs a callable that can be copied. Once this lambda
              // has returned, the returned one holds the last reference, and resetting that ends
              // the failure; it is mutable so that it may do so.
              auto failing = std::make_shared<ScopedReadFailure> (f);
              return [failing]() mutable
              { failing.reset(); };
          } },
        { "a folder in its place", [] (const juce::File& f)
          {
              f.deleteFile();
              f.createDirectory();
              return [f]
              { f.deleteRecursively(); };
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto name = juce::String ("saved with ") + c.name;
        auto mend = c.fail (presets.presetsFile);
        presets.saveSessionPreset (name);
        settle();
        // Two different causes, one wording: in both the file is there under its name but its
        // presets cannot be read.
        EXPECT_TRUE (presets.saveError.getValue().startsWith ("Presets file unreadable: \"presets.xml\"")) << presets.saveError.getValue();

        mend();
        EXPECT_TRUE (MessagePump::runUntil ([&]
                                            { return ! presets.holdsUnwrittenChanges() && presets.saveError.getValue().isEmpty(); }));
        // Only this case's name is looked for, because the folder case deletes the file and with
        // it the preset saved by the case before.
        EXPECT_TRUE (namesOf (fileContents().sessions).contains (name));
    }
}

// A fifo in place of the presets file: the instance starts and saves without waiting on it, the
// line names the file, and once it is gone the saves made meanwhile arrive.
TEST_F (PresetsManager, AFifoInPlaceOfTheFileIsSaidAndTheSavesArriveOnceItIsGone)
{
    // Copied out first, because presets refers into the processor that is ended below.
    const auto file = presets.presetsFile;
    presets.saveSessionPreset ("before");
    settle();
    // Ends the first instance, so that it cannot write the file again or hold changes for it while
    // the fifo is in place.
    processor.reset();
    ASSERT_TRUE (file.deleteFile());
    // Opening a fifo for reading normally blocks until somebody opens it for writing, and nobody
    // does here. An instance that simply opened the path would hang in its constructor.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);

    auto instance = another();
    auto& fresh = instance->manager.presetsManager;
    settle();
    // Reported by the load alone, before anything has been saved.
    EXPECT_TRUE (fresh.saveError.getValue().contains ("\"presets.xml\"")) << fresh.saveError.getValue();
    settle();
    EXPECT_TRUE (fresh.saveError.getValue().contains ("not a regular file")) << fresh.saveError.getValue();

    fresh.saveSessionPreset ("during");
    settle();
    EXPECT_TRUE (fresh.saveError.getValue().contains ("not a regular file")) << fresh.saveError.getValue();
    // "before" was deleted along with the file, so the list holds just what this instance has
    // saved itself.
    EXPECT_EQ (namesOf (fresh.sessionPresets.getValue()), juce::StringArray ("during"));

    // Takes the fifo away and puts nothing in its place: the retry has to start from a missing
    // file and create it.
    ASSERT_EQ (::unlink (file.getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return ! fresh.holdsUnwrittenChanges() && fresh.saveError.getValue().isEmpty(); }));
    EXPECT_EQ (namesOf (fileContents().sessions), juce::StringArray ("during"));
}

} // namespace KWPresetsManagerTests
