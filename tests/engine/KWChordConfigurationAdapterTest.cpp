/*
 * Tests the adapter that shows and edits the settings of whichever chord is selected. The
 * selection kinds are 0 for none, where the dice are edited, 1 for the sounding sequencer chord, 2
 * for a pattern step and 3 for the played chord. Edits go in through the adapter's mirrored values
 * and are looked for in the dice, the renderer's chords or the patterns; changes there must come
 * back into the mirrors. All tests share a rig with seeded patterns and one undo history.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/KWChordConfigurationAdapter.h"
#include "engine/KWDiceModel.h"
#include "engine/KWRenderer.h"
#include "helpers/EngineRig.h"
#include "helpers/PatternChords.h"

namespace KWChordConfigurationAdapterTests
{
using KWWriteFlags::notifyOnly;

class ChordConfigurationAdapter : public ::testing::Test
{
public:
    void SetUp() override
    {
        PatternChords::seedAndFill (manager.sequencer);
    }

    // Stands in for a chord starting or stopping: the flag says whether it sounds, and fields
    // other than note and root keep their defaults.
    void play (KWValue<std::pair<bool, KWChord>, DummyUndoManager>& chordValue, bool sounding, int note = 70, int root = 4)
    {
        KWChord chord;
        chord.note = (std::uint8_t) note;
        chord.root = (std::uint8_t) root;
        chordValue.setValue ({ sounding, chord }, notifyOnly);
    }

    // Returns a copy, so a step fetched earlier does not show later edits. The index is not
    // checked.
    KWChord userStep (int index) const { return manager.sequencer.humanChords.getValue()[(std::size_t) index]; }

    // The references below are bound in the order of declaration, each through an earlier one, so
    // the rig has to stay first.
    std::unique_ptr<EngineRig> rig = std::make_unique<EngineRig>();
    EngineRig& manager = *rig;
    KWDiceModel& dice = manager.dice;
    KWChordConfigurationAdapter& adapter = dice.adapter;
    KWRenderer& renderer = manager.renderer;
};

TEST_F (ChordConfigurationAdapter, NothingSelectedMirrorsAndEditsTheDice)
{
    // 21 dice values, the renderer's two chords, both patterns, and its own 21 mirrors.
    EXPECT_EQ (adapter.bindings.size(), 46u);

    EXPECT_EQ (adapter.getSelectionKind(), 0);
    EXPECT_EQ (adapter.chord.getValue(), 38);
    EXPECT_EQ (adapter.scale.getValue(), 2);
    EXPECT_EQ (adapter.velocities.getValue(), dice.velocities.getValue());

    // The link works both ways: mirrors write into the dice, and a change of the dice shows up in
    // the mirror.
    adapter.root.setValue (7, notifyOnly);
    adapter.velocitiesLock.setValue (true, notifyOnly);
    EXPECT_EQ (dice.root.getValue(), 7);
    EXPECT_TRUE (dice.velocitiesLock.getValue());

    dice.scale.setValue (11, notifyOnly);
    EXPECT_EQ (adapter.scale.getValue(), 11);
}

TEST_F (ChordConfigurationAdapter, LargestSelectedKindWins)
{
    struct Step
    {
        const char* name;
        std::function<void (ChordConfigurationAdapter&)> action;
        int kind, list, index;
    };

    // The steps run in order on one fixture, and each starts from the selection the previous one
    // left. List 1 is the user's pattern and list 0 the generated one; list and index survive a
    // deselection, so only the kind tells whether a step is selected.
    const Step steps[] = {
        { "sequencer chord sounds", [] (auto& t)
          { t.play (t.renderer.sequencerChord, true); },
          1,
          1,
          -1 },
        { "user step selected", [] (auto& t)
          { t.adapter.selectUserStep (2); },
          2,
          1,
          2 },
        { "pad pressed", [] (auto& t)
          { t.adapter.deselectStep(); t.play (t.renderer.playedChord, true); t.adapter.selectUserStep (1); },
          3,
          1,
          1 },
        { "pad released", [] (auto& t)
          { t.play (t.renderer.playedChord, false); },
          2,
          1,
          1 },
        { "generated step selected", [] (auto& t)
          { t.adapter.selectStep (0); },
          2,
          0,
          0 },
        { "step deselected", [] (auto& t)
          { t.adapter.deselectStep(); },
          1,
          0,
          0 },
        { "sequencer chord stops", [] (auto& t)
          { t.play (t.renderer.sequencerChord, false); },
          0,
          0,
          0 },
        { "cleared", [] (auto& t)
          { t.adapter.selectUserStep (2); t.adapter.clearSelection(); },
          0,
          1,
          2 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.action (*this);

        const auto selector = adapter.selector.getValue();
        EXPECT_EQ (adapter.getSelectionKind(), step.kind);
        EXPECT_EQ (selector.kind, step.kind);
        EXPECT_EQ (selector.list, step.list);
        EXPECT_EQ (selector.index, step.index);
    }
}

TEST_F (ChordConfigurationAdapter, SequencerChordShowsItsSettingsAndWritesOnlyFlags)
{
    play (renderer.sequencerChord, true, 70, 4);
    ASSERT_EQ (adapter.getSelectionKind(), 1);
    EXPECT_EQ (adapter.root.getValue(), 4);

    // The root of a sounding sequencer chord can be seen but not edited: this write reaches
    // neither the dice nor the chord. The lock is a flag and does go to the dice.
    adapter.root.setValue (8, notifyOnly);
    adapter.velocitiesLock.setValue (true, notifyOnly);

    EXPECT_EQ (dice.root.getValue(), 0);
    EXPECT_EQ (renderer.sequencerChord.getValue().second.root, 4);
    EXPECT_TRUE (dice.velocitiesLock.getValue());
}

TEST_F (ChordConfigurationAdapter, StepEditKeepsItsPlaceNoteAndKeyboardMode)
{
    adapter.selectUserStep (1);
    EXPECT_EQ (adapter.root.getValue(), 9);
    // The lock shown belongs to the step, while the dice's own stays off.
    EXPECT_TRUE (adapter.velocitiesLock.getValue());
    EXPECT_FALSE (dice.velocitiesLock.getValue());

    adapter.root.setValue (3, notifyOnly);
    adapter.chordMode.setValue (KWChordMode::sync, notifyOnly);

    // Only the two edited fields may change. Position, length, note and velocities were seeded and
    // must survive the rewriting of the step, and neither the neighbouring step nor the dice may
    // be touched.
    const auto edited = userStep (1);
    EXPECT_EQ (edited.root, 3);
    EXPECT_EQ (edited.mode, KWChordMode::sync);
    EXPECT_EQ (edited.velocities[4], 54);
    EXPECT_EQ (edited.firstStep, 12);
    EXPECT_EQ (edited.steps, 4);
    EXPECT_EQ (edited.note, 65);
    EXPECT_EQ (edited.absolute, 0);
    EXPECT_EQ (userStep (0).root, 9);
    EXPECT_EQ (dice.root.getValue(), 0);
}

TEST_F (ChordConfigurationAdapter, PlayedChordTakesTheEditAndLeavesItInTheDice)
{
    play (renderer.playedChord, true, 70, 4);
    ASSERT_EQ (adapter.getSelectionKind(), 3);

    adapter.velocities.setValue ({ { 90, 91, 92, 93, 94 } }, notifyOnly);

    const auto played = renderer.playedChord.getValue();
    EXPECT_TRUE (played.first);
    EXPECT_EQ (played.second.note, 70);
    EXPECT_EQ (played.second.velocities[2], 92);
    EXPECT_EQ (dice.velocities.getValue()[2], 92);
    // Only the velocities were edited, yet the root arrives as well: the dice take over the played
    // chord's settings. That is why root 4 still shows after the release.
    EXPECT_EQ (dice.root.getValue(), 4);

    play (renderer.playedChord, false);
    EXPECT_EQ (adapter.getSelectionKind(), 0);
    EXPECT_EQ (adapter.root.getValue(), 4);
}

TEST_F (ChordConfigurationAdapter, AChordPlayedOnTheAudioThreadLoadsWithoutHalfLoadedChordsWrittenBack)
{
    // Reloading the mirrors from a new played chord used to write each mirror back into the
    // played chord at once, rebuilt from mirrors that were only partly loaded; each write-back
    // reloaded the mirrors from the latest played chord, which a busy audio thread keeps
    // changing, and the nesting overflowed the message thread's stack.
    play (renderer.playedChord, true, 70, 4);
    ASSERT_EQ (adapter.getSelectionKind(), 3);

    // Several fields change at once, so a chord rebuilt from half-loaded mirrors would mix old and
    // new values and be recognised below.
    auto next = renderer.playedChord.getValue().second;
    next.root = 9;
    next.scale = 5;
    next.chord = 12;
    next.velocities = { { 11, 22, 33, 44, 55 } };

    std::thread audio ([&]
                       {
                           // With notifications deferred on this thread, setValue stores the chord
                           // and leaves the listeners to the later tick.
                           setDeferNotifications();
                           renderer.playedChord.setValue ({ true, next }, notifyOnly); });
    audio.join();

    struct Watcher : KWListener
    {
        std::vector<KWChord> seen;
    } watcher;

    // The watcher connects after the write, so it counts what the tick delivers; a second entry
    // would mean that the adapter had written back.
    renderer.playedChord.connect (&watcher, [&watcher] (const auto& p)
                                  { watcher.seen.push_back (p.second); });
    renderer.playedChord.timerCallback(); // the delivery tick

    ASSERT_EQ (watcher.seen.size(), 1u);
    EXPECT_EQ (watcher.seen[0].root, 9);
    EXPECT_EQ (watcher.seen[0].scale, 5);
    EXPECT_EQ (watcher.seen[0].chord, 12);

    const auto played = renderer.playedChord.getValue().second;
    EXPECT_EQ (played.root, 9);
    EXPECT_EQ (played.scale, 5);
    EXPECT_EQ (played.chord, 12);
    EXPECT_EQ (played.velocities[4], 55);
    EXPECT_EQ (adapter.root.getValue(), 9);
    EXPECT_EQ (adapter.scale.getValue(), 5);
    EXPECT_EQ (adapter.chord.getValue(), 12);
    EXPECT_EQ (adapter.velocities.getValue()[4], 55);

    // An edit still reaches the played chord.
    adapter.root.setValue (2, notifyOnly);
    EXPECT_EQ (renderer.playedChord.getValue().second.root, 2);
}

TEST_F (ChordConfigurationAdapter, PlayedNoteGoesIntoTheSelectedStepAsOneUndoStep)
{
    adapter.selectUserStep (2);
    // With a step already selected, a played note is recorded into it and the kind stays 2 instead
    // of becoming 3. The step keeps its place at 16.
    play (renderer.playedChord, true, 48);

    EXPECT_EQ (adapter.getSelectionKind(), 2);
    EXPECT_EQ (userStep (2).note, 48);
    EXPECT_EQ (userStep (2).firstStep, 16);

    // A single undo is enough to bring note 67 back.
    manager.undoManager.undo();
    EXPECT_EQ (userStep (2).note, 67);
}

TEST_F (ChordConfigurationAdapter, UndoAfterAStepDiceRestoresThePatternsNotTheDice)
{
    adapter.selectStep (1);
    dice.diceVelocities(); // the dice's own lock decides, not the step's

    adapter.selectStep (1);
    dice.resetVelocities();
    // The reset goes into the selected step.
    EXPECT_EQ (manager.sequencer.zadurOzazid.getValue()[1].velocities[0], 100);
    EXPECT_EQ (dice.velocityRange.getValue(), juce::Range<int> (20, 100));

    dice.velocityRange.setValue (juce::Range<int> (5, 6), notifyOnly);
    dice.resetVelocities();
    // While a step is selected, the reset leaves the dice's velocity range as it was set.
    EXPECT_EQ (dice.velocityRange.getValue(), juce::Range<int> (5, 6));

    // Three undos go back past the roll and both resets to the seeded velocities; the dice's own
    // values are the same as ever.
    manager.undoManager.undo();
    manager.undoManager.undo();
    manager.undoManager.undo();
    EXPECT_EQ (manager.sequencer.zadurOzazid.getValue()[1].velocities, (std::array<std::uint8_t, 5> { { 50, 51, 52, 53, 54 } }));
    EXPECT_EQ (dice.velocities.getValue(), (KWDiceModel::VoiceValues { { 100, 100, 100, 100, 100 } }));
}

TEST_F (ChordConfigurationAdapter, ReselectingTheSameStepNotifiesNobodyButReloads)
{
    struct Counter : KWListener
    {
        int calls = 0;
    } counter;

    adapter.selectUserStep (0);
    adapter.selector.connect (&counter, [&counter] (const auto&)
                              { ++counter.calls; });

    // Flags of 0 tell no listener, so the step keeps its root 9 and only the mirror is wrong.
    adapter.root.setValue (2, 0); // a silent store that only the reload repairs
    adapter.selectUserStep (0);

    EXPECT_EQ (counter.calls, 0);
    EXPECT_EQ (adapter.root.getValue(), 9);
}

TEST_F (ChordConfigurationAdapter, StepIndexBeyondThePatternLoadsAndStoresNothing)
{
    const auto mirroredRoot = adapter.root.getValue();
    // The pattern has three steps. The selection is accepted, but nothing can be loaded, so the
    // mirrors keep their values.
    adapter.selectUserStep (40);

    EXPECT_EQ (adapter.root.getValue(), mirroredRoot);

    // An edit, a played note and a dice roll each try to write into the selected step; with no
    // such step the pattern must neither grow nor change.
    adapter.root.setValue (6, notifyOnly);
    play (renderer.playedChord, true, 50);
    dice.diceVelocities();

    ASSERT_EQ (manager.sequencer.humanChords.getValue().size(), 3u);
    EXPECT_EQ (userStep (2).note, 67);
    EXPECT_EQ (userStep (2).root, 9);
}

TEST_F (ChordConfigurationAdapter, SelectedKindsStayConsistentWhileAnotherThreadDeselectsSteps)
{
    std::atomic<bool> stop { false };

    // The worker clears the step while the main thread sets and clears the sequencer chord. If one
    // thread overwrote the other's update, a kind could remain selected after the loop.
    std::thread worker ([&]
                        {
                            setDeferNotifications();
                            while (! stop.load())
                                adapter.deselectStep(); });

    for (int i = 0; i < 2000; ++i)
    {
        adapter.selectSequencerChord();
        adapter.selectStep (i % 2);
        adapter.deselectSequencerChord();
    }

    stop = true;
    worker.join();
    // The worker may have stopped before the last selectStep took effect, so the step is
    // deselected once more to make the end state certain.
    adapter.deselectStep();

    EXPECT_EQ (adapter.getSelectionKind(), 0);
    EXPECT_EQ (adapter.selector.getValue().kind, 0);
}

TEST_F (ChordConfigurationAdapter, SelectPlayingStepFollowsTheRunningSequencer)
{
    // 5 is a position in the pattern, not a chord's index: the chord found for it is the one at
    // index 1 of the generated list.
    renderer.currentStep.setValue (5, notifyOnly);
    play (renderer.sequencerChord, true);

    adapter.selectPlayingStep();
    EXPECT_EQ (adapter.getSelectionKind(), 1) << "the sequencer is not running";

    renderer.sequencerRunning.setValue (true, notifyOnly);
    adapter.selectPlayingStep();

    const auto selector = adapter.selector.getValue();
    EXPECT_EQ (selector.kind, 2);
    EXPECT_EQ (selector.list, 0);
    EXPECT_EQ (selector.index, 1);
}

} // namespace KWChordConfigurationAdapterTests
