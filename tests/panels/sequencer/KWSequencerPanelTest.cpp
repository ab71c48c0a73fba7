/*
 * Drives the sequencer panel inside an open plugin editor and checks three things against each
 * other: the model, the widgets that show it, and the undo history. A test stores a starting state
 * through SequencerFixture, then either sends simulated mouse gestures to the panel or writes the
 * model directly, and reads both sides back. SignalProbe looks at the model at the very moment a
 * signal is emitted, which lets a test check the order of writes. ManualRepeatClock replaces the
 * panel's repeat timer, so held buttons can be tested without waiting in real time.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "panels/sequencer/KWSequencerPanel.h"
#include "processor/KWProcessor.h"
#include "uikit/KWLayout.h"

#include <bitset>
#include <functional>

namespace KWSequencerPanelTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

// The arguments are narrowed to bytes, so they must lie in 0..255. Fields not set here keep the
// defaults of KWChord.
KWChord stepChord (int firstStep, int steps = 1, int note = 60)
{
    KWChord c;
    c.firstStep = (std::uint8_t) firstStep;
    c.steps = (std::uint8_t) steps;
    c.note = (std::uint8_t) note;
    return c;
}

/** An editor at 1024 x 768 with the sequencer switched on (so nothing covers its controls) and
    whatever else `setUp` stores before it opens.
*/
struct SequencerFixture
{
    // The switch is stored before setUp runs, so a test can still override it: the test of the
    // cover stores false again in its own setUp. The lambda holds a copy of setUp and does not
    // depend on the caller's object.
    explicit SequencerFixture (const std::function<void (KWManager&)>& setUp = {})
        : t (Variant::plugin, [setUp] (KWProcessor& p)
             {
                 p.manager.sequencer.enabled.setValue (true, notifyOnly);
                 if (setUp)
                     setUp (p.manager); })
    {
        // Messages are pumped until the panel is showing, because the tests read its bounds and
        // click on its controls as soon as the constructor returns.
        GuiTestKit::pumpUntil ([this]
                               { return panel().isShowing(); });
    }

    KWManager& manager() const { return t.manager(); }
    KWSequencerModel& model() const { return t.manager().sequencer; }
    KWSequencerPanel& panel() const { return t.mainView().getSequencerPanel(); }
    // The name must belong to a component inside the panel, since the search result is
    // dereferenced at once.
    juce::Component& named (const juce::String& name) const { return *GuiTestKit::findByName (panel(), name); }
    juce::Button& key (int i) const { return panel().getNoteSelector().getKeyButton (i); }

    TestEditor t;
};

/** Counts the emissions of a signal and runs a check at each. */
struct SignalProbe : KWListener
{
    // The connected lambda captures this, so a probe has to stay where it was built and must not
    // be copied or moved while the signal can still fire.
    SignalProbe (KWSignal& signal, std::function<void()> atEmission = {})
        : check (std::move (atEmission))
    {
        signal.connect (this, [this]
                        {
            // The count goes up before the check runs, so a check that reads it already sees the
            // current emission included.
            ++count;
            if (check)
                check(); });
    }

    int count = 0;
    std::function<void()> check;
};

/** A clock of the test's own in place of the panel's repeat timer: advancing it fires the timer
    callback once for every period that ends while it runs.
*/
struct ManualRepeatClock : KWSequencerPanel::RepeatTimer
{
    explicit ManualRepeatClock (KWSequencerPanel& panelToDrive)
        : panel (panelToDrive) {}

    // A start sets the first tick one full period after the present time, so a restart also
    // restarts the phase. Started at 0 with 250, the clock ticks at 250 and 500.
    void startRepeating (int periodMilliseconds) override
    {
        period = periodMilliseconds;
        nextTick = now + period;
        running = true;
    }

    // The period and the next tick keep their values after a stop; clearing the flag is enough to
    // end the loop in advanceTo.
    void stopRepeating() override { running = false; }

    /** Moves the clock to `time` in small steps, pumping the message loop at each. */
    void advanceTo (int time)
    {
        while (now < time)
        {
            // The last step is cut short so that the clock lands exactly on the requested time and
            // never beyond it.
            now = juce::jmin (time, now + 10);

            // This is a loop rather than a single test because a period under 10 ms can end
            // several times within one step. The flag is read again on each round, since the
            // callback may stop the clock.
            while (running && now >= nextTick)
            {
                // The tick is noted and the next one scheduled before the callback runs. If the
                // callback restarts the clock, the time set by startRepeating then stands instead
                // of being moved on by another period.
                ticks.push_back (nextTick);
                nextTick += period;
                panel.timerCallback();
            }

            GuiTestKit::pumpBriefly();
        }
    }

    // Held by reference, so the panel must outlive the clock; the test declares its fixture first
    // for that reason.
    KWSequencerPanel& panel;
    int now = 0;
    int period = 0;
    int nextTick = 0;
    bool running = false;
    std::vector<int> ticks;
};

// Expected rectangles are computed from the panel's actual bounds, so the table checks the
// proportions and not fixed pixel positions. A changed proportion in the panel needs the same
// change here.
TEST (KWSequencerPanel, LayoutFollowsThePanelProportions)
{
    GUI_TEST_REQUIRE_DISPLAY();
    SequencerFixture f;
    auto& p = f.panel();
    const auto area = p.getLocalBounds();
    // The width is pinned first, because a panel of another size would still satisfy the
    // proportional checks below.
    ASSERT_EQ (area.getWidth(), 1024);

    struct Case
    {
        const char* name;
        // A reference to the base class lets one table hold labels, boxes, buttons and sliders
        // side by side.
        juce::Component& c;
        juce::Rectangle<int> expected;
    };

    const Case cases[] = {
        { "title", p.getTitleLabel(), KWLayout::proportional (area, 0.068f, 0.012f, 0.0816f, 0.19f) },
        { "steps", p.getStepsBox(), KWLayout::proportional (area, 0.063f, 0.23f, 0.093f, 0.126f) },
        { "chord count", p.getChordsCountBox(), KWLayout::proportional (area, 0.735f, 0.23f, 0.095f, 0.126f) },
        { "rhythm", p.getRhythmButton(), KWLayout::proportional (area, 0.735f, 0.042f, 0.178f, 0.126f) },
        { "note selector", p.getNoteSelector(), KWLayout::proportional (area, 0.3881f, 0.112f, 0.226f, 0.265f) },
        { "range", p.getStepRangeSlider(), KWLayout::proportional (area, 0.0635f, 0.442f, 0.8735f, 0.051f) },
        { "right", f.named ("right"), KWLayout::proportional (area, 0.958f, 0.447f, 0.0115f, 0.0408f) },
        { "deleteHuman", f.named ("deleteHuman"), KWLayout::proportional (area, 0.9815f, 0.7678f, 0.0095f, 0.0531f) },
        { "mask over the chord count", p.getChordsCountMask(), p.getChordsCountBox().getBounds().expanded (1) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.c.getBounds(), c.expected) << c.name;

    const auto W = (float) area.getWidth();
    const auto H = (float) area.getHeight();
    // The dice button is a square whose side is the smaller of two shares, each cut to whole
    // pixels before they are compared. At a width of 1024 the first share is 45.056, so the side
    // can be at most 45.
    const auto side = juce::jmin ((int) (0.044f * W), (int) (0.171f * H));
    EXPECT_EQ (p.getDiceButton().getBounds(), juce::Rectangle<int> ((int) (0.0084f * W), (int) (0.023f * H), side, side));
    EXPECT_EQ (p.getTitleLabel().getText(), "SEQUENCER");
    EXPECT_EQ (p.getTitleLabel().getName(), "sequencerLabel");
    // The height is a float product, so it is compared with a tolerance rather than exactly.
    EXPECT_NEAR (p.getTitleLabel().getFont().getHeight(), 0.053f * H, 0.01f);
}

TEST (KWSequencerPanel, FewerStepsClampTheChordCountAndRangeAndOneUndoRestoresAllThree)
{
    GUI_TEST_REQUIRE_DISPLAY();
    SequencerFixture f ([] (KWManager& m)
                        {
        // The step count is stored first, so that 16 chords and a range ending at step 31 already
        // fit when they are written.
        m.sequencer.steps.setValue (32, notifyOnly);
        m.sequencer.chordsCount.setValue (16, notifyOnly);
        m.sequencer.activeRange.setValue ({ 4, 31 }, notifyOnly); });

    // A vertical drag spans the box's range (2..64) in a hundred pixels: 38 pixels down is 24 fewer.
    auto& box = f.panel().getStepsBox();
    const juce::Point<float> from (0.3f * (float) box.getWidth(), 0.5f * (float) box.getHeight());
    // The box spans 62 values in 100 pixels, so 38 pixels are worth 23.56, which comes out as 24:
    // 32 falls to 8.
    GuiTestKit::drag (box, from, from.translated (0.0f, 38.0f));

    EXPECT_EQ (f.model().steps.getValue(), 8);
    EXPECT_EQ (f.model().chordsCount.getValue(), 8);
    // Both ends of the stored range are step indices counted from 0, and the end is itself part of
    // the range, unlike the usual half-open reading of juce::Range. With 8 steps the last index is
    // 7, so 4..31 becomes 4..7.
    EXPECT_EQ (f.model().activeRange.getValue(), juce::Range<int> (4, 7));
    EXPECT_EQ (box.getValue(), 8);
    EXPECT_EQ (f.panel().getChordsCountBox().getRange(), juce::Range<int> (1, 8));
    EXPECT_EQ (f.panel().getStepRangeSlider().getMaximum(), 7.0);

    // The clamped count and range must belong to the same undo step as the drag. If they were
    // recorded apart, a single undo would bring back 32 steps with a count of 8 or a range of
    // 4..7.
    f.manager().undoManager.undo();
    EXPECT_EQ (f.model().steps.getValue(), 32);
    EXPECT_EQ (f.model().chordsCount.getValue(), 16);
    EXPECT_EQ (f.model().activeRange.getValue(), juce::Range<int> (4, 31));
    EXPECT_EQ (box.getValue(), 32);
    EXPECT_EQ (f.panel().getChordsCountBox().getValue(), 16);
    EXPECT_EQ (f.panel().getStepRangeSlider().getMaxValue(), 31.0);
}

// Here the step count is written straight to the model, without a gesture, so the repair has to
// follow from the change of the value and not from the handling of the box.
TEST (KWSequencerPanel, AStepCountChangeRepairsCountAndRange)
{
    GUI_TEST_REQUIRE_DISPLAY();

    struct Case
    {
        const char* name;
        int steps, count;
        juce::Range<int> range;
        int expectedCount;
        juce::Range<int> expectedRange;
    };

    // In the first case both ends of 10..20 lie beyond the last index of 4 steps, so both land on
    // 3 and the range becomes one step. In the third, a count of 5 comes down to 2 while the range
    // 0..1 just fits.
    const Case cases[] = {
        { "a range past the end shrinks to the last step", 4, 3, { 10, 20 }, 3, { 3, 3 } },
        { "what fits stays", 12, 4, { 2, 9 }, 4, { 2, 9 } },
        { "a count above the steps comes down", 2, 5, { 0, 1 }, 2, { 0, 1 } },
        { "a loaded single step keeps a slider of some width", 1, 4, { 0, 5 }, 1, { 0, 0 } },
    };

    // One editor serves all the cases, so each case has to set every value it depends on.
    SequencerFixture f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Going back to 32 steps first gives room for every count and range in the table, and
        // guarantees that the write of the case's own step count is a real change.
        f.model().steps.setValue (32, notifyOnly);
        f.model().chordsCount.setValue (c.count, notifyOnly);
        f.model().activeRange.setValue (c.range, notifyOnly);
        f.model().steps.setValue (c.steps, notifyOnly);

        EXPECT_EQ (f.model().chordsCount.getValue(), c.expectedCount);
        EXPECT_EQ (f.model().activeRange.getValue(), c.expectedRange);
        // One step would give a maximum of 0 and a slider of no width, so the slider's maximum
        // does not go below 1. The model's range for that case is still 0..0.
        EXPECT_EQ (f.panel().getStepRangeSlider().getMaximum(), (double) juce::jmax (1, c.steps - 1));
        EXPECT_EQ (f.panel().getChordsCountBox().getRange(), juce::Range<int> (1, c.steps));
    }
}

TEST (KWSequencerPanel, TheChordCountBoxStopsAtTheStepCount)
{
    GUI_TEST_REQUIRE_DISPLAY();
    SequencerFixture f ([] (KWManager& m)
                        {
        // Preset 0 hides the mask over the chord count box; without it the clicks below would not
        // reach the arrow.
        m.sequencer.rhythmicPreset.setValue (0, notifyOnly);
        m.sequencer.steps.setValue (8, notifyOnly);
        m.sequencer.chordsCount.setValue (8, notifyOnly); });

    auto& up = f.panel().getChordsCountBox().getUpButton();
    GuiTestKit::click (up);
    EXPECT_EQ (f.model().chordsCount.getValue(), 8);

    // A higher step count raises the limit of the box without touching its value, so the same
    // arrow that did nothing at 8 of 8 can now go to 9.
    f.model().steps.setValue (12, notifyOnly);
    EXPECT_EQ (f.model().chordsCount.getValue(), 8) << "more steps leave the count alone";
    GuiTestKit::click (up);
    EXPECT_EQ (f.model().chordsCount.getValue(), 9);

    f.manager().undoManager.undo();
    EXPECT_EQ (f.model().chordsCount.getValue(), 8) << "an arrow click is one undo step";
}

TEST (KWSequencerPanel, OnlyTheRandomRhythmUncoversTheChordCount)
{
    GUI_TEST_REQUIRE_DISPLAY();
    SequencerFixture f ([] (KWManager& m)
                        { m.sequencer.rhythmicPreset.setValue (5, notifyOnly); });
    auto& p = f.panel();
    auto& up = p.getChordsCountBox().getUpButton();
    // The starting count is read rather than assumed. It has to lie below the starting step count,
    // or the click that gets through later could not raise it.
    const auto count = f.model().chordsCount.getValue();

    EXPECT_TRUE (p.getChordsCountMask().isVisible());
    EXPECT_EQ (p.getRhythmButton().getButtonText(), "ELECTRONICA #1");
    GuiTestKit::click (up);
    EXPECT_EQ (f.model().chordsCount.getValue(), count) << "the mask takes the click";

    f.model().rhythmicPreset.setValue (0, notifyOnly);
    EXPECT_FALSE (p.getChordsCountMask().isVisible());
    EXPECT_EQ (p.getRhythmButton().getButtonText(), "RANDOM");
    GuiTestKit::click (up);
    EXPECT_EQ (f.model().chordsCount.getValue(), count + 1);

    // Going back to a fixed rhythm checks that the mask also returns, not just that it can
    // disappear.
    f.model().rhythmicPreset.setValue (17, notifyOnly);
    EXPECT_TRUE (p.getChordsCountMask().isVisible());
}

TEST (KWSequencerPanel, TheNoteSelectorNeverLeavesZeroKeysOn)
{
    GUI_TEST_REQUIRE_DISPLAY();
    SequencerFixture f ([] (KWManager& m)
                        {
        auto progression = m.sequencer.noteProgression.getValue();
        // A bitset string is read from the right, so its last character is key 0. Here the single
        // 1 stands for key 2, the one clicked below.
        progression.setNotes (std::bitset<12> ("000000000100"));
        m.sequencer.noteProgression.setValue (progression, notifyOnly);
        // A preset other than -1 is stored so that the click's reset of the mark can be seen.
        m.sequencer.notePreset.setValue (3, notifyOnly); });

    EXPECT_EQ (f.panel().getNoteSelector().getSelectedKeys(), std::bitset<12> ("000000000100"));

    // Key 2 is the one key that is on, so switching it off would empty the selection. The click
    // must leave both the stored notes and the button's toggle state as they were.
    GuiTestKit::click (f.key (2));
    EXPECT_EQ (f.model().noteProgression.getValue().notes, std::bitset<12> ("000000000100"));
    EXPECT_TRUE (f.key (2).getToggleState());
    EXPECT_EQ (f.model().notePreset.getValue(), -1) << "a click is the user's own selection, even an unchanged one";
}

TEST (KWSequencerPanel, AKeyClickStoresTheKeysAndEndsByDealingTheGeneratedNotes)
{
    GUI_TEST_REQUIRE_DISPLAY();
    SequencerFixture f ([] (KWManager& m)
                        {
        auto progression = m.sequencer.noteProgression.getValue();
        // Just key 0 is on and the three chords share note 60, so after the click a different note
        // can come only from the newly added key.
        progression.setNotes (std::bitset<12> ("000000000001"));
        m.sequencer.noteProgression.setValue (progression, notifyOnly);
        m.sequencer.zadurOzazid.setValue ({ stepChord (0, 4, 60), stepChord (4, 4, 60), stepChord (8, 4, 60) }, notifyOnly); });

    auto& m = f.manager();
    // A generated step is selected beforehand, which the adapter reports as kind 2, so that its
    // deselection by the dealing can be observed.
    m.dice.adapter.selectStep (1);
    ASSERT_EQ (m.dice.adapter.getSelectionKind(), 2);

    // The notes are dealt last: the progression and the preset mark are stored when they are.
    bool storedFirst = false;
    // The check runs inside the emission, so it sees what the model holds at that moment. Reading
    // the same values after the click would not show which was stored first. The string has bits 0
    // and 7 set.
    SignalProbe dealt (m.dice.sequenceRefreshed, [&]
                       { storedFirst = m.sequencer.noteProgression.getValue().notes == std::bitset<12> ("000010000001")
                                       && m.sequencer.notePreset.getValue() == -1; });

    GuiTestKit::click (f.key (7));

    EXPECT_EQ (dealt.count, 1);
    EXPECT_TRUE (storedFirst);
    EXPECT_NE (m.dice.adapter.getSelectionKind(), 2) << "dealing the notes leaves no step selected";
    EXPECT_EQ (m.sequencer.noteProgression.getValue().order, (KWNoteProgression::Order { 0, 7 }));
    const auto pattern = m.sequencer.zadurOzazid.getValue();
    // The size is asserted because the lines below index the list. The chords take the two keys in
    // turn: 60 + 0, 60 + 7, then 60 + 0 again.
    ASSERT_EQ (pattern.size(), 3u);
    EXPECT_EQ (pattern[0].note, 60);
    EXPECT_EQ (pattern[1].note, 67);
    EXPECT_EQ (pattern[2].note, 60);

    m.undoManager.undo();
    EXPECT_EQ (m.sequencer.noteProgression.getValue().notes, std::bitset<12> ("000000000001"));
    // This test stores no preset of its own, so the expected 3 is the value the model starts with.
    EXPECT_EQ (m.sequencer.notePreset.getValue(), 3);
    EXPECT_EQ (m.sequencer.zadurOzazid.getValue()[1].note, 60) << "one undo step for keys, mark and notes";
    EXPECT_FALSE (f.key (7).getToggleState());
}

TEST (KWSequencerPanel, ARotateButtonHeldShiftsOnThePressAndEveryQuarterSecond)
{
    GUI_TEST_REQUIRE_DISPLAY();

    struct Case
    {
        const char* button;
        int firstStepAfter;
        int direction;
    };

    // Three shifts happen in 600 ms, one on the press and two from the clock, so a chord at step
    // 10 ends at 13 or at 7.
    for (const auto& c : { Case { "right", 13, 1 }, Case { "left", 7, -1 } })
    {
        SCOPED_TRACE (c.button);
        // Each direction gets a fresh editor, so the second case starts from step 10 again and not
        // from where the first one ended.
        SequencerFixture f ([] (KWManager& m)
                            {
            m.sequencer.steps.setValue (32, notifyOnly);
            m.sequencer.zadurOzazid.setValue ({ stepChord (10, 2) }, notifyOnly);
            m.sequencer.humanChords.setValue ({ stepChord (10) }, notifyOnly); });

        // The clock is declared after the fixture and is therefore destroyed before it, which is
        // why the panel must be told to let go of it at the end of the loop body.
        ManualRepeatClock clock (f.panel());
        f.panel().setRepeatTimer (&clock);
        auto& button = f.named (c.button);
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        // The undo index is taken before the press, so that shifts from the press and from the
        // repeats are both covered by the comparison at the end.
        const auto lastStep = f.manager().undoManager.getIndex();

        GuiTestKit::mouseDown (button, centre);
        EXPECT_EQ (f.panel().getRotateDirection(), c.direction);
        EXPECT_EQ (clock.period, 250);
        // 600 lies between the second tick at 500 and a third at 750, so the release falls clearly
        // between two ticks.
        clock.advanceTo (600);
        GuiTestKit::mouseUp (button, centre);
        EXPECT_FALSE (clock.running);
        EXPECT_EQ (f.panel().getRotateDirection(), 0);
        // A clock still running after the release would add ticks at 750 and 1000 here, and the
        // list below would show them.
        clock.advanceTo (1200);

        EXPECT_EQ (clock.ticks, (std::vector<int> { 250, 500 })) << "the press, then 250 and 500 ms";
        EXPECT_EQ (f.model().zadurOzazid.getValue()[0].firstStep, c.firstStepAfter);
        EXPECT_EQ (f.model().humanChords.getValue()[0].firstStep, c.firstStepAfter);
        EXPECT_EQ (f.manager().undoManager.getIndex(), lastStep) << "shifts leave no undo step";

        // Detaching comes before the clock goes out of scope; otherwise the panel would keep a
        // pointer to a destroyed object while the fixture closes.
        f.panel().setRepeatTimer (nullptr);
    }
}

// No clock is handed over here, so the panel falls back on its own JUCE timer. The test reads the
// timer's state and interval instead of waiting for a tick.
TEST (KWSequencerPanel, WithoutAClockOfItsOwnThePanelTimerRepeatsWhileHeld)
{
    GUI_TEST_REQUIRE_DISPLAY();
    SequencerFixture f;
    auto& button = f.named ("left");
    const auto centre = button.getLocalBounds().getCentre().toFloat();

    GuiTestKit::mouseDown (button, centre);
    EXPECT_TRUE (f.panel().isTimerRunning());
    EXPECT_EQ (f.panel().getTimerInterval(), 250);
    GuiTestKit::mouseUp (button, centre);
    EXPECT_FALSE (f.panel().isTimerRunning());
}

TEST (KWSequencerPanel, CopyAndClearDeselectTheEditedStepFirst)
{
    GUI_TEST_REQUIRE_DISPLAY();

    struct Case
    {
        const char* button;
        // 0 selects in the generated list and 1 in the user's. Each case picks the list that its
        // button overwrites or empties, so the selected step is about to lose its chord.
        int selectedList;
        size_t robotAfter, humanAfter;
    };

    // The lists start with two generated chords and one user chord. Copying makes both sizes equal
    // to the source's, 2 and 2 or 1 and 1, while a delete empties one list and leaves the other.
    const Case cases[] = {
        { "dragRobot", 1, 2, 2 },
        { "dragHuman", 0, 1, 1 },
        { "deleteRobot", 0, 0, 1 },
        { "deleteHuman", 1, 2, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        SequencerFixture f ([] (KWManager& m)
                            {
            m.sequencer.zadurOzazid.setValue ({ stepChord (0, 2, 62), stepChord (4, 2, 64) }, notifyOnly);
            m.sequencer.humanChords.setValue ({ stepChord (8, 1, 67) }, notifyOnly); });

        auto& adapter = f.manager().dice.adapter;
        if (c.selectedList == 0)
            adapter.selectStep (0);
        else
            adapter.selectUserStep (0);
        ASSERT_EQ (adapter.getSelectionKind(), 2);

        // The pair holds copies of both lists, so it still describes the state before the click
        // once the model has changed.
        const auto before = std::make_pair (f.model().zadurOzazid.getValue(), f.model().humanChords.getValue());
        GuiTestKit::click (f.named (c.button));

        EXPECT_NE (adapter.getSelectionKind(), 2);
        EXPECT_EQ (f.model().zadurOzazid.getValue().size(), c.robotAfter);
        EXPECT_EQ (f.model().humanChords.getValue().size(), c.humanAfter);

        f.manager().undoManager.undo();
        EXPECT_EQ (f.model().zadurOzazid.getValue().size(), before.first.size());
        EXPECT_EQ (f.model().humanChords.getValue().size(), before.second.size());
    }
}

TEST (KWSequencerPanel, TheSoundingChordLightsItsKeyAboveTheDiceRoot)
{
    GUI_TEST_REQUIRE_DISPLAY();

    struct Case
    {
        const char* name;
        bool played; // else the sequencer's chord sounds alone
        int note, root;
        bool absolute;
        int diceRoot;
        // The lit key is the sounding note less the dice root, wrapped into 0..11. A relative 60
        // on root 2 sounds as 62 and lights key 2; an absolute 3 under a dice root of 5 gives -2,
        // which wraps to 10.
        int expectedKey;
    };

    // A played chord is the edit target and hands its root to the dice, so its root is the dice's.
    const Case cases[] = {
        { "relative: the root plus the note", false, 60, 2, false, 0, 2 },
        { "absolute: the note alone", false, 60, 2, true, 0, 0 },
        { "an absolute note below the dice root wraps to its key", false, 3, 0, true, 5, 10 },
        { "the played chord before the sequencer's", true, 64, 2, true, 2, 2 },
        { "a played note below the dice root wraps too", true, 1, 4, true, 4, 9 },
    };

    SequencerFixture f;
    auto& renderer = f.manager().renderer;
    auto& selector = f.panel().getNoteSelector();

    // A lit key shows up as a disabled button. The result is its index, -1 if there is none, or 99
    // as soon as a second one is found, so two lit keys can never pass for one.
    const auto litKey = [&selector]
    {
        int lit = -1;
        for (int i = 0; i < 12; ++i)
            if (! selector.getKeyButton (i).isEnabled())
                lit = lit < 0 ? i : 99;
        return lit;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KWChord chord;
        chord.note = (std::uint8_t) c.note;
        chord.root = (std::uint8_t) c.root;
        chord.absolute = c.absolute ? 1 : 0;

        // Both sources are silenced first, so a key lit in the previous case cannot be mistaken
        // for the result of this one.
        renderer.playedChord.setValue ({ false, {} }, notifyOnly);
        renderer.sequencerChord.setValue ({ false, {} }, notifyOnly);
        EXPECT_EQ (litKey(), -1) << "nothing sounds, nothing is lit";

        f.manager().dice.root.setValue (c.diceRoot, notifyOnly);
        KWChord sequencerChord = chord;
        if (c.played)
        {
            renderer.playedChord.setValue ({ true, chord }, notifyOnly);
            // The sequencer's chord is put a semitone higher, so using the wrong source would
            // light the neighbouring key: with 65 in place of 64 over root 2, key 3 instead of 2.
            sequencerChord.note = (std::uint8_t) (c.note + 1);
        }
        renderer.sequencerChord.setValue ({ true, sequencerChord }, notifyOnly);

        // A played chord passes its root on to the dice, so the root is checked again after both
        // chords are stored; the expected key is meaningful only for this root.
        ASSERT_EQ (f.manager().dice.root.getValue(), c.diceRoot);
        EXPECT_EQ (litKey(), c.expectedKey);
    }
}

// On the switch, button 0 means off and button 1 means on. The note presets are opened first,
// since otherwise their closing could not be seen.
TEST (KWSequencerPanel, SwitchingOffClosesTheNotePresetsAndDisablesTheDice)
{
    GUI_TEST_REQUIRE_DISPLAY();
    SequencerFixture f;
    auto& p = f.panel();
    EXPECT_EQ (p.getOnOffSwitch().getSelectedIndex(), 1);
    EXPECT_TRUE (p.getDiceButton().isEnabled());

    GuiTestKit::click (p.getNotePresetsButton());
    EXPECT_TRUE (f.manager().notePresetsVisible.getValue());

    GuiTestKit::click (p.getOnOffSwitch().getButton (0));
    EXPECT_FALSE (f.model().enabled.getValue());
    EXPECT_EQ (p.getOnOffSwitch().getSelectedIndex(), 0);
    EXPECT_FALSE (f.manager().notePresetsVisible.getValue());
    EXPECT_FALSE (p.getNotePresetsButton().getToggleState());
    EXPECT_FALSE (p.getDiceButton().isEnabled());
    EXPECT_TRUE (p.getPadsButton().isShowing());

    f.manager().undoManager.undo();
    EXPECT_TRUE (f.model().enabled.getValue()) << "the switch is one undo step";
    EXPECT_EQ (p.getOnOffSwitch().getSelectedIndex(), 1);
}

TEST (KWSequencerPanel, ButtonsWriteTheirFlags)
{
    GUI_TEST_REQUIRE_DISPLAY();
    SequencerFixture f;
    auto& p = f.panel();
    auto& m = f.manager();

    GuiTestKit::click (p.getRhythmButton());
    EXPECT_TRUE (m.rhythmicPresetsVisible.getValue());
    // The flag is cleared through the model and not by a second click, which shows that the button
    // listens to it.
    m.rhythmicPresetsVisible.setValue (false, notifyOnly);
    EXPECT_FALSE (p.getRhythmButton().getToggleState()) << "the button follows its flag";

    GuiTestKit::click (f.named ("robot"));
    EXPECT_FALSE (f.model().robotEnabled.getValue());
    EXPECT_TRUE (f.model().humanEnabled.getValue());
    m.undoManager.undo();
    EXPECT_TRUE (f.model().robotEnabled.getValue());
    // The cast to a reference throws if the component of that name is not a button, so a wrong
    // name cannot pass unnoticed.
    EXPECT_TRUE (dynamic_cast<juce::Button&> (f.named ("robot")).getToggleState());

    GuiTestKit::click (p.getCyclesBox().getIconButton());
    EXPECT_TRUE (f.model().infinityEnabled.getValue());

    // 2 and 64 are the two ends of the step box's range. The start of 1..1 is valid for both and
    // differs from the full range, which is 0..1 or 0..63, so the double click always has
    // something to change.
    for (const auto steps : { 2, 64 })
    {
        f.model().steps.setValue (steps, notifyOnly);
        f.model().activeRange.setValue ({ 1, 1 }, notifyOnly);
        GuiTestKit::doubleClick (p.getStepRangeSlider());
        EXPECT_EQ (f.model().activeRange.getValue(), juce::Range<int> (0, steps - 1)) << steps;
    }

    GuiTestKit::click (p.getPadsButton());
    EXPECT_TRUE (m.padsVisible.getValue());
}

TEST (KWSequencerPanel, UndoingANoteLengthChoiceRestoresTheComboBox)
{
    GUI_TEST_REQUIRE_DISPLAY();
    SequencerFixture f;
    auto& box = f.panel().getNoteLengthBox();
    ASSERT_EQ (box.getNumItems(), 12);
    EXPECT_EQ (box.getText(), "1/16");

    // With a synchronous notification the box's change handler has run by the time this call
    // returns, so the model can be read on the next line.
    box.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (f.model().noteLength.getValue(), KWNoteLength::quarter);

    f.manager().undoManager.undo();
    EXPECT_EQ (f.model().noteLength.getValue(), KWNoteLength::sixteenth);
    EXPECT_EQ (box.getText(), "1/16");
}

TEST (KWSequencerPanel, RandEachClickDealsTheNotesAgainAsAStepOfItsOwn)
{
    GUI_TEST_REQUIRE_DISPLAY();
    SequencerFixture f;
    auto& rand = f.panel().getProgRandSwitch().getButton (1);
    SignalProbe dealt (f.manager().dice.sequenceRefreshed);
    const auto lastStep = f.manager().undoManager.getIndex();

    GuiTestKit::click (rand);
    // The second click lands on a button that is already chosen. It must still deal the notes and
    // store a step, so the handler cannot depend on the switch changing.
    GuiTestKit::click (rand);
    EXPECT_TRUE (f.model().noteProgression.getValue().randomize);
    EXPECT_EQ (dealt.count, 2);
    // The undo index runs round a ring of numSteps places, so the expected value is wrapped in the
    // same way.
    EXPECT_EQ (f.manager().undoManager.getIndex(), (lastStep + 2) % KWUndoManager::numSteps);
}

TEST (KWSequencerPanel, WhileOffTheCoverBlocksTheControlsButNotTheSwitch)
{
    GUI_TEST_REQUIRE_DISPLAY();
    SequencerFixture f ([] (KWManager& m)
                        {
        // This overrides the fixture's own switch-on. The single generated chord is there so that
        // a delete that got through the cover would be noticed.
        m.sequencer.enabled.setValue (false, notifyOnly);
        m.sequencer.zadurOzazid.setValue ({ stepChord (0, 2) }, notifyOnly); });
    auto& p = f.panel();
    auto& cover = p.getSequencerMask();

    EXPECT_TRUE (cover.isVisible());
    EXPECT_EQ (cover.getBounds(), p.getLocalBounds());
    EXPECT_TRUE (cover.getCircle().isEnabled()) << "the ring turns while it shows";
    EXPECT_TRUE (cover.getNameDisplay().isEnabled());

    const auto steps = f.model().steps.getValue();
    GuiTestKit::click (p.getStepsBox().getUpButton());
    EXPECT_EQ (f.model().steps.getValue(), steps) << "the cover takes the click";
    GuiTestKit::click (f.named ("deleteRobot"));
    EXPECT_EQ (f.model().zadurOzazid.getValue().size(), 1u);

    GuiTestKit::click (p.getOnOffSwitch().getButton (1));
    EXPECT_TRUE (f.model().enabled.getValue());
    EXPECT_FALSE (cover.isVisible());
    EXPECT_FALSE (cover.getCircle().isEnabled());
    EXPECT_FALSE (cover.getNameDisplay().isEnabled());
    EXPECT_TRUE (p.getDiceButton().isEnabled());

    // The same click that had no effect under the cover now works, which shows that the cover, and
    // not a badly aimed click, was what stopped it.
    GuiTestKit::click (p.getStepsBox().getUpButton());
    EXPECT_EQ (f.model().steps.getValue(), steps + 1);
}

TEST (KWSequencerPanel, TheDiceButtonGeneratesANewPatternAsOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // The list starts empty, so a non-empty list after the click can only have been generated, and
    // the undo has a clear state to return to.
    SequencerFixture f ([] (KWManager& m)
                        { m.sequencer.zadurOzazid.setValue ({}, notifyOnly); });
    SignalProbe generated (f.manager().dice.sequenceGenerated);

    GuiTestKit::click (f.panel().getDiceButton());
    EXPECT_EQ (generated.count, 1);
    EXPECT_FALSE (f.model().zadurOzazid.getValue().empty());

    f.manager().undoManager.undo();
    EXPECT_TRUE (f.model().zadurOzazid.getValue().empty());
}

} // namespace KWSequencerPanelTests
