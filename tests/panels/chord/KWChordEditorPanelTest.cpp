/*
 * Drives the chord panel inside a running test editor with real clicks, then compares the widgets,
 * the dice model and the sequencer's pattern. The adapter's selection kind decides where a choice
 * lands: kind 0 writes to the dice and rewrites the generated chords, kind 2 changes one selected
 * pattern step, and kind 3 leaves the pattern alone. The fixture's pattern uses scale 7 and chord
 * type 9 while the dice start at 2 and 38, so a rewrite shows up in the stored chords. Several
 * tests then undo once to prove that a choice and its side effects form one step.
 */
#include <gtest/gtest.h>

#include "core/KWTheoryTables.h"
#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "engine/KWNoteScheduler.h"
#include "helpers/BlockDriver.h"
#include "helpers/GuiTestKit.h"
#include "panels/chord/KWChordEditorPanel.h"
#include "processor/KWProcessor.h"

namespace KWChordEditorPanelTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

/** A generated pattern of `count` chords with the given root, scale and chord type. */
KWChordList64 pattern (int count, int root, int scale, int chord)
{
    KWChordList64 list;
    for (int i = 0; i < count; ++i)
    {
        KWChord c;
        // The chords lie back to back: four of them start at 0, 4, 8 and 12 and fill 16 steps. The
        // start is stored in a byte, so 64 chords is the limit, with the last one starting at 252.
        c.firstStep = (std::uint8_t) (4 * i);
        c.steps = 4;
        c.root = (std::uint8_t) root;
        c.scale = (std::uint8_t) scale;
        c.chord = (std::uint8_t) chord;
        list.push_back (c);
    }
    return list;
}

/** Root, scale and chord type of each chord of the list, in order. */
std::vector<std::array<int, 3>> keysOf (const KWChordList64& list)
{
    // Step positions and lengths are left out, so comparing two results says nothing about whether
    // chords have moved.
    std::vector<std::array<int, 3>> keys;
    for (const auto& c : list)
        keys.push_back ({ c.root, c.scale, c.chord });
    return keys;
}

// Owns the running editor and puts a known pattern into the sequencer through the setup callback
// given to it. Tests reach the models and the panel through the short accessors, and work the
// selectors with open and choose. The helpers return void because the fatal ASSERT macros can only
// be used in such functions.
struct PanelFixture
{
    explicit PanelFixture (Variant variant = Variant::plugin)
        : t (variant, [] (KWProcessor& p)
             { p.manager.sequencer.zadurOzazid.setValue (pattern (4, 3, 7, 9), notifyOnly); })
    {
        // The tests click right after construction, so the panel has to be on screen first.
        GuiTestKit::pumpUntil ([this]
                               { return panel().isShowing(); });
    }

    // The destructor body runs before the member t is destroyed, so open menus are dismissed and
    // their modal state ends while the editor they belong to still exists.
    ~PanelFixture()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        GuiTestKit::pumpUntil ([]
                               { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
                               5000);
    }

    KWManager& manager() const { return t.manager(); }
    KWDiceModel& dice() const { return t.manager().dice; }
    KWChordEditorPanel& panel() const { return t.mainView().getChordEditor(); }

    /** Opens the combo's popup and waits for its rows. */
    void open (KWCheckableComboBox& combo, int row)
    {
        GuiTestKit::click (combo);
        // The popup's rows are not there right after the click, so this waits until the wanted row
        // both exists and is showing.
        ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                            { return combo.getRow (row) != nullptr && combo.getRow (row)->isShowing(); }));
    }

    /** Chooses an item by clicking its row's text in the popup. */
    void choose (KWCheckableComboBox& combo, int index)
    {
        open (combo, index);
        auto& r = *combo.getRow (index);
        // A fifth of the way across aims at the text. A hit on the row's check toggle would change
        // the allowed set instead of the selected item.
        GuiTestKit::click (r, { 0.2f * (float) r.getWidth(), 0.5f * (float) r.getHeight() });
        ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                            { return ! combo.isPopupOpen(); }));
    }

    TestEditor t;
};

// Sorting makes the result independent of the order in which a chord's notes are sent. Duplicates
// stay in, so the size is the true number of note-ons; a note-on with velocity 0 counts as a
// note-off and is skipped.
std::vector<int> noteOnsOf (const std::vector<BlockDriver::Event>& events)
{
    std::vector<int> notes;
    for (const auto& e : events)
        if (e.message.isNoteOn())
            notes.push_back (e.message.getNoteNumber());
    std::sort (notes.begin(), notes.end());
    return notes;
}

// Takes the expected pitches from the scheduler itself instead of a second table. Only the first
// noteCount entries of its pitch array belong to the chord.
std::vector<int> pitchesOf (const KWChord& chord)
{
    const auto scheduler = KWNoteScheduler::fromChord (chord, 1, 1000, {});
    std::vector<int> notes (scheduler.pitches.begin(), scheduler.pitches.begin() + scheduler.noteCount);
    std::sort (notes.begin(), notes.end());
    return notes;
}

TEST (KWChordEditorPanel, ChildrenTakeTheirShareOfThePanel)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PanelFixture f;
    auto& p = f.panel();
    const auto W = (float) p.getWidth();
    const auto H = (float) p.getHeight();

    // Compares with fractions of the panel's current size, so the test holds for whatever size the
    // editor opens with. The one pixel tolerance accepts both rounding and truncation.
    const auto expectAt = [&] (juce::Component& c, float x, float y, float w, float h)
    {
        EXPECT_NEAR (c.getX(), x * W, 1.0f) << c.getName();
        EXPECT_NEAR (c.getY(), y * H, 1.0f) << c.getName();
        EXPECT_NEAR (c.getWidth(), w * W, 1.0f) << c.getName();
        EXPECT_NEAR (c.getHeight(), h * H, 1.0f) << c.getName();
    };

    expectAt (p.getRootsCombo(), 0.0117f, 0.09f, 0.0634f, 0.1f);
    expectAt (p.getSearchButton(), 0.117f, 0.09f, 0.031f, 0.098f);
    expectAt (p.getScalesCombo(), 0.242f, 0.09f, 0.117f, 0.1f);
    expectAt (p.getOctaveCombo(), 0.63f, 0.09f, 0.0734f, 0.1f);
    expectAt (p.getChordTriggerButton(), 0.962f, 0.09f, 0.031f, 0.098f);
    expectAt (p.getInversionsEditor(), 0.0127f, 0.3253f, 0.3218f, 0.63f);
    expectAt (p.getVelocityEditor(), 0.3399f, 0.3253f, 0.3216f, 0.63f);
    expectAt (p.getArpTimeEditor(), 0.666f, 0.3253f, 0.334f, 0.63f);
    EXPECT_TRUE (p.getArpTimeEditor().isVisible());
    EXPECT_TRUE (p.getInversionsEditor().isVisible());
    EXPECT_TRUE (p.getVelocityEditor().isVisible());

    auto& dice = p.getGlobalDiceButton();
    EXPECT_EQ (dice.getWidth(), dice.getHeight());
    // Unlike the children above, the die is checked exactly: both candidate sides are cut to whole
    // pixels, then the smaller one is used for width and height.
    EXPECT_EQ (dice.getWidth(), juce::jmin ((int) (0.2018f * H), (int) (0.07f * W)));
    EXPECT_EQ (dice.getX(), (int) (0.4725f * W));

    // The arrows sit at both ends of the selector, 0.8 of its height wide.
    auto& scales = p.getScalesCombo();
    EXPECT_EQ (scales.getPreviousButton().getX(), 0);
    EXPECT_EQ (scales.getNextButton().getRight(), scales.getWidth());
    EXPECT_NEAR (scales.getNextButton().getWidth(), 0.8f * (float) scales.getHeight(), 1.0f);
}

TEST (KWChordEditorPanel, SelectorsShowTheModel)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PanelFixture f;
    auto& p = f.panel();

    EXPECT_EQ (p.getRootsCombo().getNumItems(), 12);
    EXPECT_EQ (p.getScalesCombo().getNumItems(), 42);
    EXPECT_EQ (p.getChordsCombo().getNumItems(), 52);
    // The items run in octaves written as semitones, and the index is the octave plus 2: octave -2
    // is item 0 with the text -24, and octave 0 is item 2.
    EXPECT_EQ (p.getOctaveCombo().getItemText (0), "-24");
    EXPECT_EQ (p.getScalesCombo().getItemText (41), "Wholetone");
    EXPECT_EQ (p.getChordsCombo().getItemText (51), "Maj9Sus4");

    // These are the dice's starting values, not the pattern's 7 and 9, because with nothing
    // selected the selectors show the dice.
    EXPECT_EQ (p.getScalesCombo().getSelectedIndex(), 2);
    EXPECT_EQ (p.getChordsCombo().getSelectedIndex(), 38);
    EXPECT_EQ (p.getOctaveCombo().getSelectedIndex(), 2);

    // From here on the model is written directly and the widgets are read without pumping
    // messages, so they have to follow within the call.
    f.dice().adapter.root.setValue (7, notifyOnly);
    f.manager().sequencer.globalOctave.setValue (-1, notifyOnly);
    auto set = std::bitset<42>().set();
    set.reset (4);
    f.dice().scalesTriggered.setValue (set, notifyOnly);
    f.dice().chordTrigger.setValue (true, notifyOnly);

    EXPECT_EQ (p.getRootsCombo().getSelectedIndex(), 7);
    EXPECT_EQ (p.getOctaveCombo().getSelectedIndex(), 1);
    EXPECT_FALSE (p.getScalesCombo().isItemChecked (4));
    EXPECT_TRUE (p.getScalesCombo().isItemChecked (5));
    EXPECT_TRUE (p.getChordTriggerButton().getToggleState());
}

TEST (KWChordEditorPanel, ScaleChosenForTheDiceRewritesEveryGeneratedChordAndOneUndoRestoresBoth)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PanelFixture f;
    // The kind is asserted first because the rewrite of the whole pattern belongs to kind 0 alone;
    // another selection would send the choice elsewhere.
    ASSERT_EQ (f.dice().adapter.getSelectionKind(), 0);

    f.choose (f.panel().getScalesCombo(), 5);

    EXPECT_EQ (f.dice().scale.getValue(), 5);
    EXPECT_EQ (f.dice().adapter.scale.getValue(), 5);
    for (const auto& c : f.manager().sequencer.zadurOzazid.getValue())
    {
        EXPECT_EQ (c.scale, 5);
        // The dice's root and chord type go in with it.
        EXPECT_EQ (c.root, f.dice().root.getValue());
        EXPECT_EQ (c.chord, f.dice().chord.getValue());
    }

    // A single undo has to bring back the dice's scale 2 as well as the root, scale and chord type
    // of the four stored chords.
    f.manager().undoManager.undo();
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return f.panel().getScalesCombo().getSelectedIndex() == 2; }));
    EXPECT_EQ (f.dice().scale.getValue(), 2);
    EXPECT_EQ (keysOf (f.manager().sequencer.zadurOzazid.getValue()), keysOf (pattern (4, 3, 7, 9)));
}

TEST (KWChordEditorPanel, ScaleChosenForAPatternStepChangesThatStepOnly)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PanelFixture f;
    // The argument is the chord's index in the list, not a position in steps: 1 selects list[1],
    // which starts at step 4.
    f.dice().adapter.selectStep (1);
    ASSERT_EQ (f.dice().adapter.getSelectionKind(), 2);

    f.choose (f.panel().getScalesCombo(), 5);

    const auto list = f.manager().sequencer.zadurOzazid.getValue();
    EXPECT_EQ (list[1].scale, 5);
    EXPECT_EQ (list[0].scale, 7);
    EXPECT_EQ (list[2].scale, 7);
    // The dice keep their own scale, so a later return to kind 0 does not pick up the edit made to
    // the step.
    EXPECT_EQ (f.dice().scale.getValue(), 2);
}

TEST (KWChordEditorPanel, ArrowsWrapAtBothEnds)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PanelFixture f;
    auto& p = f.panel();

    // Starts on the last of the 42 scales, so one step forward has to wrap to 0. The adapter
    // passes the value on to the dice because the selection kind is 0.
    f.dice().adapter.scale.setValue (41, notifyOnly);
    GuiTestKit::click (p.getScalesCombo().getNextButton());
    EXPECT_EQ (f.dice().adapter.scale.getValue(), 0);
    EXPECT_EQ (f.dice().scale.getValue(), 0);
    EXPECT_EQ (p.getScalesCombo().getSelectedIndex(), 0);
    EXPECT_FALSE (p.getScalesCombo().isPopupOpen()) << "an arrow opens no popup";

    f.dice().adapter.chord.setValue (0, notifyOnly);
    GuiTestKit::click (p.getChordsCombo().getPreviousButton());
    EXPECT_EQ (f.dice().adapter.chord.getValue(), 51);
    EXPECT_EQ (p.getChordsCombo().getSelectedIndex(), 51);

    // Two steps forward from 51 give 0 and then 1, which shows that the wrap leaves an ordinary
    // position behind.
    GuiTestKit::click (p.getChordsCombo().getNextButton());
    EXPECT_EQ (f.dice().adapter.chord.getValue(), 0);
    GuiTestKit::click (p.getChordsCombo().getNextButton());
    EXPECT_EQ (f.dice().adapter.chord.getValue(), 1);
}

TEST (KWChordEditorPanel, OctaveChoiceWritesTheGlobalOctaveAsOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PanelFixture f;

    // Item 4 stands for octave 4 - 2 = 2.
    f.choose (f.panel().getOctaveCombo(), 4);
    EXPECT_EQ (f.manager().sequencer.globalOctave.getValue(), 2);
    for (const auto& c : f.manager().sequencer.zadurOzazid.getValue())
        EXPECT_EQ (c.chord, f.dice().chord.getValue()) << "kind 0 rewrites the generated chords from the dice";

    f.manager().undoManager.undo();
    EXPECT_EQ (f.manager().sequencer.globalOctave.getValue(), 0);
    EXPECT_EQ (keysOf (f.manager().sequencer.zadurOzazid.getValue()), keysOf (pattern (4, 3, 7, 9)));
}

TEST (KWChordEditorPanel, UncheckingEveryRootSwitchesTheTriggerOffAndAClickLeavesItOff)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PanelFixture f;
    auto& p = f.panel();

    GuiTestKit::click (p.getRootTriggerButton());
    ASSERT_TRUE (f.dice().rootTrigger.getValue());
    EXPECT_TRUE (p.getRootTriggerButton().getToggleState());

    // Waits for the last row, so that the loop can reach all twelve.
    f.open (p.getRootsCombo(), 11);
    for (int i = 0; i < 12; ++i)
    {
        GuiTestKit::click (p.getRootsCombo().getRow (i)->getTriggerButton());
        // Starting from a full set, the trigger survives the first eleven unchecks; the twelfth,
        // at i = 11, leaves nothing to draw from and switches it off.
        EXPECT_EQ (f.dice().rootTrigger.getValue(), i < 11) << i;
    }
    EXPECT_TRUE (f.dice().rootsTriggered.getValue().none());
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return ! p.getRootsCombo().isPopupOpen(); }));

    EXPECT_FALSE (p.getRootTriggerButton().getToggleState());
    // Remembers the undo position, since a refused click must not leave an empty step for the user
    // to undo.
    const auto undoIndex = f.manager().undoManager.getIndex();
    GuiTestKit::click (p.getRootTriggerButton());
    EXPECT_FALSE (f.dice().rootTrigger.getValue());
    EXPECT_FALSE (p.getRootTriggerButton().getToggleState()) << "the button snaps back to the model's value";
    EXPECT_EQ (f.manager().undoManager.getIndex(), undoIndex) << "a refused click records nothing";

    // The last uncheck and the trigger going off are one step.
    f.manager().undoManager.undo();
    EXPECT_TRUE (f.dice().rootTrigger.getValue());
    // The undo brings back just the last unchecked root, so exactly one is allowed again.
    EXPECT_EQ (f.dice().rootsTriggered.getValue().count(), 1u);
}

TEST (KWChordEditorPanel, TriggerOnWithAnEmptySetCanStillBeSwitchedOff)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PanelFixture f;
    auto& button = f.panel().getScaleTriggerButton();

    // The all-toggle empties a set without touching its trigger, so this state is reachable.
    f.dice().scaleTrigger.setValue (true, notifyOnly);
    f.dice().scalesTriggered.setValue ({}, notifyOnly);
    ASSERT_TRUE (button.getToggleState());

    // Only switching on needs a non-empty set. If switching off were refused too, the user could
    // not leave this state with the button.
    GuiTestKit::click (button);
    EXPECT_FALSE (f.dice().scaleTrigger.getValue());
    EXPECT_FALSE (button.getToggleState());

    GuiTestKit::click (button);
    EXPECT_FALSE (f.dice().scaleTrigger.getValue()) << "switching on with nothing allowed is refused";
    EXPECT_FALSE (button.getToggleState());

    // The refused second click left no step, so this undo reverts the first click and the trigger
    // comes back on.
    f.manager().undoManager.undo();
    EXPECT_TRUE (f.dice().scaleTrigger.getValue());
    EXPECT_TRUE (button.getToggleState());
}

TEST (KWChordEditorPanel, AllToggleEmptiesOrFillsTheSetAndLeavesTheTrigger)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PanelFixture f;
    auto& combo = f.panel().getChordsCombo();
    f.dice().chordTrigger.setValue (true, notifyOnly);

    // With at least one item checked the toggle clears the set, and with none checked it fills it.
    // Unlike unchecking the last row by hand, clearing this way keeps the trigger on.
    combo.sendAllToggled();
    EXPECT_TRUE (f.dice().chordsTriggered.getValue().none());
    EXPECT_TRUE (f.dice().chordTrigger.getValue());
    EXPECT_FALSE (combo.isItemChecked (0));

    combo.sendAllToggled();
    EXPECT_TRUE (f.dice().chordsTriggered.getValue().all());
    EXPECT_TRUE (combo.isItemChecked (51));

    f.manager().undoManager.undo();
    EXPECT_TRUE (f.dice().chordsTriggered.getValue().none()) << "each all-toggle is one step";
}

TEST (KWChordEditorPanel, ScaleDiceRewritesTheGeneratedScalesOnlyForTheDiceOrTheSequencerChord)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // Kind 0 rewrites the scale of every generated chord, kind 2 only that of the selected one,
    // and kind 3, a played chord, none of them.
    for (const auto kind : { 0, 2, 3 })
    {
        SCOPED_TRACE (kind);
        PanelFixture f;
        auto& adapter = f.dice().adapter;

        if (kind == 2)
            adapter.selectStep (2);
        else if (kind == 3)
            f.manager().renderer.playedChord.setValue ({ true, KWChord {} }, notifyOnly);
        ASSERT_EQ (adapter.getSelectionKind(), kind);

        const auto before = f.manager().sequencer.zadurOzazid.getValue();
        // Dice until the draw differs from every stored scale, so a rewrite would show.
        int tries = 0;
        // One click is needed in any case, hence the do loop. It repeats while the draw is 7, the
        // pattern's scale, or 2, the dice's starting scale, and gives up after 50 clicks.
        do
            GuiTestKit::click (f.panel().getScaleDiceButton());
        while (++tries < 50 && (adapter.scale.getValue() == 7 || adapter.scale.getValue() == 2));
        const auto drawn = adapter.scale.getValue();
        // A draw of 7 would make rewritten and untouched chords look the same, so the test stops
        // here instead of passing by chance.
        ASSERT_NE (drawn, 7);

        const auto after = f.manager().sequencer.zadurOzazid.getValue();
        ASSERT_EQ (after.size(), before.size());

        for (size_t i = 0; i < after.size(); ++i)
        {
            if (kind == 0)
                EXPECT_EQ (after[i].scale, drawn) << i;
            else if (kind == 2 && i == 2)
                EXPECT_EQ (after[i].scale, drawn) << "the diced step keeps its draw";
            else
                EXPECT_EQ (after[i].scale, 7) << "the other generated chords are left alone: " << i;

            // The scale die writes the scale alone, whereas choosing a scale in the selector also
            // puts the dice's root and chord type into the chords.
            EXPECT_EQ (after[i].chord, 9) << i;
        }
    }
}

TEST (KWChordEditorPanel, ChordDiceIsOneUndoStepWithItsRewrite)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PanelFixture f;
    // One click is enough here: the checks compare with whatever was drawn, so they hold for any
    // result.
    GuiTestKit::click (f.panel().getChordDiceButton());
    const auto drawn = f.dice().chord.getValue();
    for (const auto& c : f.manager().sequencer.zadurOzazid.getValue())
    {
        EXPECT_EQ (c.chord, drawn);
        EXPECT_EQ (c.scale, 7) << "the chord die leaves the scales";
    }

    f.manager().undoManager.undo();
    EXPECT_EQ (f.dice().chord.getValue(), 38);
    EXPECT_EQ (keysOf (f.manager().sequencer.zadurOzazid.getValue()), keysOf (pattern (4, 3, 7, 9)));
}

TEST (KWChordEditorPanel, SearchButtonOpensTheRecognizer)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PanelFixture f;
    ASSERT_FALSE (f.manager().recognizerVisible.getValue());
    // The undo position is compared afterwards, because showing the recognizer is a change of view
    // and not an edit.
    const auto undoIndex = f.manager().undoManager.getIndex();

    GuiTestKit::click (f.panel().getSearchButton());
    EXPECT_TRUE (f.manager().recognizerVisible.getValue());
    EXPECT_EQ (f.manager().undoManager.getIndex(), undoIndex) << "not undoable";
}

TEST (KWChordEditorPanel, AChordTypeChosenInThePanelIsHeard)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PanelFixture f;
    BlockDriver driver (f.t.processor(), 512);
    driver.run (2);

    int threeNotes = -1;
    // Looks up the first chord type with three notes instead of fixing an index, so the test
    // survives a reordered table. The value -1 means not found and keeps the loop going.
    for (int i = 0; i < numChordTypes && threeNotes < 0; ++i)
        if (chordTypeTable[(size_t) i].noteCount == 3)
            threeNotes = i;
    ASSERT_GE (threeNotes, 0);

    f.choose (f.panel().getChordsCombo(), threeNotes);
    ASSERT_EQ (f.dice().chord.getValue(), threeNotes);

    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    const auto played = noteOnsOf (driver.process (in));
    EXPECT_EQ (played.size(), 3u);
    // The expected chord is built from the dice after the choice, so root, scale and chord type
    // all have to reach the processor for the pitches to match.
    EXPECT_EQ (played, pitchesOf (f.dice().createChord (60)));
}

TEST (KWChordEditorPanel, DoubleClickOnARowsCheckToggle)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // A double click arrives as two ordinary clicks followed by the all-toggle. From a full set
    // the count goes 12, 11, 12 and then 0; the single clicks never empty the set, which is why
    // the trigger stays on.
    struct Case
    {
        std::bitset<12> start;
        bool triggerAfter;
        bool allAfter;
    };

    // All checked: cleared, the trigger kept. Only item 3 checked: the first click switches the
    // trigger off, the all-toggle then finds one item and clears it. None checked: the second
    // click empties the set again (trigger off), the all-toggle checks everything.
    for (const auto& c : { Case { std::bitset<12>().set(), true, false },
                           Case { std::bitset<12> (1u << 3), false, false },
                           Case { std::bitset<12>(), false, true } })
    {
        SCOPED_TRACE (c.start.to_string());
        PanelFixture f;
        auto& roots = f.panel().getRootsCombo();
        f.dice().rootsTriggered.setValue (c.start, notifyOnly);
        // Written straight to the model, because in the empty case a click on the trigger would be
        // refused.
        f.dice().rootTrigger.setValue (true, notifyOnly);

        f.open (roots, 3);
        GuiTestKit::doubleClick (roots.getRow (3)->getTriggerButton());

        EXPECT_EQ (f.dice().rootTrigger.getValue(), c.triggerAfter);
        EXPECT_EQ (f.dice().rootsTriggered.getValue().all(), c.allAfter);
        // The all-toggle leaves the set either full or empty, so a single flag describes both
        // outcomes.
        EXPECT_EQ (f.dice().rootsTriggered.getValue().none(), ! c.allAfter);
        EXPECT_EQ (roots.isItemChecked (3), c.allAfter) << "the rows mirror the set";
    }
}

} // namespace KWChordEditorPanelTests
