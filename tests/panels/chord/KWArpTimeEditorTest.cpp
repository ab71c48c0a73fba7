/*
 * Simulated clicks and drags go to the chord-mode tab inside an open plug-in editor, and the tests
 * then read the result from the dice settings, the sequencer's pattern and the undo history. A
 * fixture owns the editor and a tab built on that editor's dice model, so a gesture on the tab and
 * a direct write to the model meet in the same state. What a gesture changes depends on the
 * adapter's current target: the dice settings, a selected step or the chord the sequencer is
 * sounding. Where the view follows the model later, for instance after an undo, the tests pump the
 * message loop before checking it.
 */
#include <gtest/gtest.h>

#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "panels/chord/KWArpEditor.h"
#include "panels/chord/KWArpTimeEditor.h"
#include "panels/chord/KWSyncTimingEditor.h"
#include "panels/chord/KWTimingEditor.h"
#include "processor/KWProcessor.h"

#include <memory>

namespace KWArpTimeEditorTests
{
using GuiTestKit::TestEditor;

using KWWriteFlags::notifyOnly;

/** The chord-mode tab inside an open editor's main view, where the chord editor puts it in a
    1024 × 768 window (so the note-length popup opens as it does there).
*/
struct Fixture
{
    // The tab takes the dice model of the editor's own manager, so t has to be fully constructed
    // first; the declaration order of the two members ensures this.
    Fixture()
        : tab (std::make_unique<KWArpTimeEditor> (t.manager().dice))
    {
        // The tests on layout compute their expected pixels from this width of 342 and height of
        // 192, so a change here must be carried over to them.
        tab->setBounds (682, 149, 342, 192);
        t.mainView().addAndMakeVisible (*tab);
        // Setting up must leave no undo steps behind, since several tests count undos back to the
        // starting state or expect canUndo() to be false.
        t.manager().undoManager.clear();
    }

    // The tab goes first, while the editor and the manager it refers to still exist. The loop then
    // runs for up to five seconds until no modal component is left, so that a popup still open at
    // the end of a test does not reach into the next one.
    ~Fixture()
    {
        tab.reset();
        GuiTestKit::pumpUntil ([]
                               { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
                               5000);
    }

    KWManager& manager() { return t.manager(); }
    KWDiceModel& dice() { return t.manager().dice; }
    KWChordConfigurationAdapter& adapter() { return dice().adapter; }
    KWUndoManager& undo() { return t.manager().undoManager; }
    KWArpEditor& arp() { return tab->getArpEditor(); }
    KWChordMode mode() { return adapter().chordMode.getValue(); }

    /** A generated pattern of two four-step chords, every voice on, in the given mode. */
    KWChordList64 setPattern (KWChordMode m)
    {
        KWChordList64 pattern (2);
        for (int i = 0; i < 2; ++i)
        {
            // The chords start at steps 0 and 4 and last four steps each, so they cover steps 0 to
            // 3 and 4 to 7; step 5 therefore lies in the second.
            pattern[(size_t) i].firstStep = (std::uint8_t) (4 * i);
            pattern[(size_t) i].steps = 4;
            pattern[(size_t) i].mode = m;
            for (auto& v : pattern[(size_t) i].inversions)
                v.enabled = 1;
        }
        // A notifyOnly write adds no undo step, so the first undo after a gesture takes back the
        // gesture and not this pattern.
        manager().sequencer.zadurOzazid.setValue (pattern, notifyOnly);
        return pattern;
    }

    /** The sequencer runs on step 5 (the second chord), and its chord is the edited target. */
    void playSecondChord()
    {
        // Needs a pattern from setPattern() first, because the second chord is copied out of it.
        // The final check confirms that the adapter has taken the sounding chord as its target,
        // which it reports as selection kind 1.
        auto& renderer = manager().renderer;
        const auto pattern = manager().sequencer.zadurOzazid.getValue();
        renderer.currentStep.setValue (5, notifyOnly);
        renderer.sequencerRunning.setValue (true, notifyOnly);
        renderer.sequencerChord.setValue ({ true, pattern[1] }, notifyOnly);
        ASSERT_EQ (adapter().getSelectionKind(), 1);
    }

    void openPopup()
    {
        auto& combo = arp().getNoteLengthCombo();
        GuiTestKit::click (combo);
        ASSERT_TRUE (combo.isPopupOpen());
        // Rows may not exist yet right after the click, so the wait covers both the row's creation
        // and its appearance on screen; clickRowText() dereferences its row and relies on this.
        ASSERT_TRUE (GuiTestKit::pumpUntil ([&combo]
                                            { return combo.getRow (0) != nullptr && combo.getRow (0)->isShowing(); }));
    }

    /** Chooses item i; the popup reports the choice once it has closed. */
    void clickRowText (int i)
    {
        auto& combo = arp().getNoteLengthCombo();
        auto& r = *combo.getRow (i);
        // A fifth of the way across at mid height aims at the row's text. The row's trigger button
        // has a different effect: it toggles the item's check and leaves the chosen length alone.
        GuiTestKit::click (r, { 0.2f * (float) r.getWidth(), 0.5f * (float) r.getHeight() });
        ASSERT_TRUE (GuiTestKit::pumpUntil ([&combo]
                                            { return ! combo.isPopupOpen(); }));
    }

    TestEditor t;
    std::unique_ptr<KWArpTimeEditor> tab;
};

// One mode per chord in pattern order, so a single comparison shows both which chords changed and
// which did not.
std::vector<KWChordMode> patternModes (Fixture& f)
{
    std::vector<KWChordMode> modes;
    for (const auto& c : f.manager().sequencer.zadurOzazid.getValue())
        modes.push_back (c.mode);
    return modes;
}

TEST (KWArpTimeEditor, SyncRefinesTimeAndASecondClickReturnsToTime)
{
    // Stands before the fixture because constructing that already opens an editor.
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    auto& tab = *f.tab;

    GuiTestKit::click (tab.getTimeButton());
    ASSERT_EQ (f.mode(), KWChordMode::time);
    EXPECT_TRUE (tab.getTimingEditor().isVisible());

    GuiTestKit::click (tab.getSyncButton());
    EXPECT_EQ (f.mode(), KWChordMode::sync);
    EXPECT_TRUE (tab.getSyncTimingEditor().isVisible());
    EXPECT_FALSE (tab.getTimingEditor().isVisible());
    EXPECT_FALSE (tab.getArpEditor().isVisible());
    EXPECT_TRUE (tab.getTimeButton().getToggleState()) << "both lit in sync mode";
    EXPECT_TRUE (tab.getSyncButton().getToggleState());
    EXPECT_FALSE (tab.getArpButton().getToggleState());

    // Clicking the lit sync button drops the refinement and leaves plain time mode, rather than
    // keeping sync or switching to arp.
    GuiTestKit::click (tab.getSyncButton());
    EXPECT_EQ (f.mode(), KWChordMode::time);
    EXPECT_TRUE (tab.getTimingEditor().isVisible());
    EXPECT_FALSE (tab.getSyncTimingEditor().isVisible());
    EXPECT_TRUE (tab.getTimeButton().getToggleState());
    EXPECT_FALSE (tab.getSyncButton().getToggleState());

    GuiTestKit::click (tab.getArpButton());
    EXPECT_EQ (f.mode(), KWChordMode::arp);
    EXPECT_TRUE (tab.getArpEditor().isVisible());
    EXPECT_TRUE (tab.getArpButton().getToggleState());
    EXPECT_FALSE (tab.getTimeButton().getToggleState());
}

TEST (KWArpTimeEditor, ModeClickGivesTheGeneratedSequenceTheModeUnlessAStepIsEdited)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    // The pattern starts in arp while the dice settings are in time mode, so the click on sync has
    // to change both to pass.
    f.setPattern (KWChordMode::arp);

    GuiTestKit::click (f.tab->getSyncButton());
    EXPECT_EQ (f.dice().chordMode.getValue(), KWChordMode::sync) << "the dice settings are the target";
    EXPECT_EQ (patternModes (f), (std::vector<KWChordMode> { KWChordMode::sync, KWChordMode::sync }));

    f.undo().undo();
    EXPECT_EQ (f.dice().chordMode.getValue(), KWChordMode::time) << "undo restores the target's mode";
    // The model is back at once after the undo, but the tab may switch its visible editor later,
    // hence the wait.
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return f.tab->getTimingEditor().isVisible(); }));

    f.setPattern (KWChordMode::time);
    // The argument is the chord's index in the pattern, not a sequencer step: step 1 would lie in
    // the first chord, yet the second one is expected to change.
    f.adapter().selectStep (1);
    GuiTestKit::click (f.tab->getArpButton());
    EXPECT_EQ (patternModes (f), (std::vector<KWChordMode> { KWChordMode::time, KWChordMode::arp })) << "only the edited step";
    EXPECT_EQ (f.dice().chordMode.getValue(), KWChordMode::time);
    EXPECT_TRUE (f.tab->getArpEditor().isVisible());
}

TEST (KWArpTimeEditor, ButtonsEndTheRowAndTheEditorsFillTheTab)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    auto& tab = *f.tab;
    const auto W = 342.0f, H = 192.0f;

    // Positions are fractions of the tab's size, compared within one pixel to allow for rounding:
    // 0.495 of 342 is 169.29, and 0.07 of 192 is 13.44.
    EXPECT_NEAR (tab.getArpButton().getX(), 0.495f * W, 1.0f);
    EXPECT_NEAR (tab.getTimeButton().getX(), 0.625f * W, 1.0f);
    EXPECT_NEAR (tab.getSyncButton().getX(), 0.765f * W, 1.0f);
    EXPECT_NEAR (tab.getSyncButton().getRight(), 0.905f * W, 1.0f);
    EXPECT_NEAR (tab.getArpButton().getY(), 0.07f * H, 1.0f);
    EXPECT_NEAR (tab.getArpButton().getHeight(), 0.08f * H, 1.0f);
    EXPECT_EQ (tab.getArpEditor().getBounds(), juce::Rectangle<int> (0, 0, 327, 192));
    EXPECT_EQ (tab.getTimingEditor().getBounds(), juce::Rectangle<int> (0, 0, 327, 192));
    EXPECT_EQ (tab.getSyncTimingEditor().getBounds(), juce::Rectangle<int> (0, 0, 342, 192));
    // JUCE paints children in index order, so index 3 puts three children beneath the first
    // button, and the buttons stay visible and clickable over editors that fill the tab.
    EXPECT_EQ (tab.getIndexOfChildComponent (&tab.getArpButton()), 3) << "the buttons lie over the editors";
}

TEST (KWArpEditor, ModeButtonsSelectTheOrderAsOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.adapter().chordMode.setValue (KWChordMode::arp, notifyOnly);
    auto& arp = f.arp();

    // The position in this list is the button index used below: 3 is "UP & DOWN", and 2, used in a
    // later test, is "DOWN".
    const char* names[] = { "RANDOM", "UP", "DOWN", "UP & DOWN", "DOWN & UP", "ALL (CHORD)" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (arp.getModeButton (i)->getButtonText(), names[i]);

    // "RANDOM", "UP", "DOWN" on the top row, the others below.
    EXPECT_EQ (arp.getModeButton (0)->getY(), arp.getModeButton (2)->getY());
    EXPECT_LT (arp.getModeButton (0)->getX(), arp.getModeButton (1)->getX());
    EXPECT_GE (arp.getModeButton (3)->getY(), arp.getModeButton (0)->getBottom());
    EXPECT_EQ (arp.getModeButton (3)->getX(), arp.getModeButton (0)->getX());

    GuiTestKit::click (*arp.getModeButton (3));
    EXPECT_EQ (f.dice().arpeggiatorMode.getValue(), KWArpeggiatorMode::upAndDown);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (arp.getModeButton (i)->getToggleState(), i == 3) << i;

    GuiTestKit::click (*arp.getModeButton (3));
    EXPECT_TRUE (arp.getModeButton (3)->getToggleState()) << "a second click leaves the mode lit";

    // Two undos follow two clicks. The check is on the mode they end at, not on whether the second
    // click recorded a step of its own.
    f.undo().undo();
    f.undo().undo();
    EXPECT_EQ (f.dice().arpeggiatorMode.getValue(), KWArpeggiatorMode::random);
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return arp.getModeButton (0)->getToggleState(); }));
    EXPECT_FALSE (arp.getModeButton (3)->getToggleState());

    GuiTestKit::click (arp.getInfinityButton());
    EXPECT_TRUE (f.dice().arpeggiatorModeInfinity.getValue());
    GuiTestKit::click (arp.getTriggerButton());
    EXPECT_TRUE (f.dice().arpeggiatorNoteLengthTrigger.getValue());
    // One undo takes back the trigger switch and leaves infinity on, which shows that the two
    // clicks were recorded as separate steps.
    f.undo().undo();
    EXPECT_FALSE (f.dice().arpeggiatorNoteLengthTrigger.getValue());
    EXPECT_TRUE (f.dice().arpeggiatorModeInfinity.getValue());
}

TEST (KWArpEditor, NoteLengthPopupChecksOnlyTheDiceSetAndAChoiceRecordsNoUndo)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.adapter().chordMode.setValue (KWChordMode::arp, notifyOnly);
    auto& combo = f.arp().getNoteLengthCombo();
    auto& allowed = f.dice().arpeggiatorNoteLengthTriggered;
    const auto lengthBefore = f.dice().arpeggiatorNoteLength.getValue();

    ASSERT_EQ (combo.getNumItems(), 12);
    EXPECT_EQ (combo.getItemText (8), "1/16T");
    // The note length is cast straight to an item index, so the popup's items must stay in the
    // order of the KWNoteLength values.
    EXPECT_EQ (combo.getSelectedIndex(), (int) lengthBefore);
    EXPECT_TRUE (combo.isItemChecked (11));

    f.openPopup();
    // Starting from a full set of twelve, the toggle clears bit 2 and leaves eleven.
    GuiTestKit::click (combo.getRow (2)->getTriggerButton());
    EXPECT_FALSE (allowed.getValue()[2]);
    EXPECT_EQ (allowed.getValue().count(), 11u);
    EXPECT_EQ (f.dice().arpeggiatorNoteLength.getValue(), lengthBefore) << "a check chooses nothing";
    f.undo().undo();
    EXPECT_TRUE (allowed.getValue().all()) << "one undo step per check";
    EXPECT_TRUE (combo.isItemChecked (2));

    // A double click: the two single clicks cancel out, then the whole set is inverted.
    GuiTestKit::doubleClick (combo.getRow (5)->getTriggerButton());
    // Traced from the full set: the first click clears bit 5, the second sets it again, and the
    // inversion then empties all twelve. The same gesture on the empty set below fills it again.
    EXPECT_TRUE (allowed.getValue().none());
    EXPECT_FALSE (combo.isItemChecked (0));
    GuiTestKit::doubleClick (combo.getRow (5)->getTriggerButton());
    EXPECT_TRUE (allowed.getValue().all());

    // The checks above left undo steps; without clearing them, canUndo() could not show that
    // choosing a rate records nothing. The popup is still open from before, so the row can be
    // clicked directly.
    f.undo().clear();
    f.clickRowText (3);
    EXPECT_EQ (f.dice().arpeggiatorNoteLength.getValue(), KWNoteLength::quarter);
    EXPECT_EQ (combo.getSelectedIndex(), 3);
    EXPECT_FALSE (f.undo().canUndo()) << "choosing a rate cannot be undone";
}

TEST (KWArpEditor, SwingDragIsOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.adapter().chordMode.setValue (KWChordMode::arp, notifyOnly);
    auto& swing = f.arp().getSwingSlider();
    EXPECT_EQ (swing.getMaximum(), 127.0);

    const auto y = 0.5f * (float) swing.getHeight();
    // The drag spans half the slider's width, roughly 63 on a range ending at 127, so the test
    // asks for a value above 60 and not for an exact one.
    GuiTestKit::drag (swing, { 0.3f * (float) swing.getWidth(), y }, { 0.8f * (float) swing.getWidth(), y });
    const auto dragged = f.dice().arpeggiatorSwing.getValue();
    EXPECT_GT (dragged, 60);
    EXPECT_EQ (swing.getValue(), (double) dragged);

    // A single undo brings the swing back to 0 and empties the history, so the drag's intermediate
    // moves cannot have been recorded one by one.
    f.undo().undo();
    EXPECT_EQ (f.dice().arpeggiatorSwing.getValue(), 0);
    EXPECT_FALSE (f.undo().canUndo());
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return swing.getValue() == 0.0; }));
}

TEST (KWArpEditor, GesturesOnTheSequencersChordLandOnTheSoundingStep)
{
    GUI_TEST_REQUIRE_DISPLAY();

    enum class Gesture
    {
        modeClick,
        rateChoice,
        swingDrag
    };

    // Each gesture gets a new fixture because the gesture itself moves the selection from the
    // sounding chord to a step, and the next one must start from the sounding chord again.
    for (const auto g : { Gesture::modeClick, Gesture::rateChoice, Gesture::swingDrag })
    {
        SCOPED_TRACE ((int) g);
        Fixture f;
        f.setPattern (KWChordMode::arp);
        f.playSecondChord();
        // No mode button was clicked: the arp editor is showing because the tab follows the
        // sounding chord, whose mode is arp.
        ASSERT_TRUE (f.arp().isVisible());
        const auto diceBefore = f.dice().arpeggiatorMode.getValue();

        if (g == Gesture::modeClick)
        {
            GuiTestKit::click (*f.arp().getModeButton (2));
        }
        else if (g == Gesture::rateChoice)
        {
            f.openPopup();
            f.clickRowText (9);
        }
        else
        {
            auto& swing = f.arp().getSwingSlider();
            const auto y = 0.5f * (float) swing.getHeight();
            GuiTestKit::drag (swing, { 0.2f * (float) swing.getWidth(), y }, { 0.7f * (float) swing.getWidth(), y });
        }

        // The gesture turns the sounding chord into an edited step: the kind goes from 1 to 2 and
        // the selector holds index 1, the second chord. Later edits thus stay on that chord when
        // the sequencer moves on.
        EXPECT_EQ (f.adapter().getSelectionKind(), 2);
        EXPECT_EQ (f.adapter().selector.getValue().index, 1);
        const auto step = f.manager().sequencer.zadurOzazid.getValue()[1];
        const auto other = f.manager().sequencer.zadurOzazid.getValue()[0];

        if (g == Gesture::modeClick)
            EXPECT_EQ (step.arpeggiatorMode, KWArpeggiatorMode::down);
        else if (g == Gesture::rateChoice)
            EXPECT_EQ (step.arpeggiatorNoteLength, KWNoteLength::thirtySecond);
        else
            EXPECT_GT (step.arpeggiatorSwing, 30);

        // The first chord and the dice settings keep their values, so the edit reached the
        // sounding chord alone and did not spread over the pattern as a mode click on the dice
        // target does.
        EXPECT_EQ (other.arpeggiatorMode, KWArpeggiatorMode::random);
        EXPECT_EQ (other.arpeggiatorSwing, 0);
        EXPECT_EQ (f.dice().arpeggiatorMode.getValue(), diceBefore);
    }
}

} // namespace KWArpTimeEditorTests
