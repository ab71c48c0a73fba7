/*
 * Clicks the five voice rows of a full plugin editor and checks where each edit is stored: in the
 * dice, or in a generated chord of the sequencer. InversionsFixture opens the editor over four
 * generated chords, and the tests compare the adapter's value with its target and with what the
 * controls show. Rows run against the data: row r edits element 4 - r. Tests that click the upper
 * rows or check the voices' storage first choose a five-note chord type, because rows above the
 * type's note count are masked and take no clicks.
 */
#include <gtest/gtest.h>

#include "core/KWTheoryTables.h"
#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "panels/chord/KWChordEditorPanel.h"
#include "panels/chord/KWInversionsEditor.h"
#include "processor/KWProcessor.h"

namespace KWInversionsEditorTests
{
using GuiTestKit::TestEditor;

using KWWriteFlags::notifyOnly;
using Inversions = KWChordConfigurationAdapter::Inversions;

// Builds four back-to-back chords of four steps, starting at steps 0, 4, 8 and 12, with all their
// voices on. Step 5 therefore falls in the chord at index 1, which the sequencer tests rely on.
KWChordList64 generatedPattern()
{
    KWChordList64 list;
    for (int i = 0; i < 4; ++i)
    {
        KWChord c;
        c.firstStep = (std::uint8_t) (4 * i);
        c.steps = 4;
        for (auto& v : c.inversions)
            v.enabled = 1;
        list.push_back (c);
    }
    return list;
}

/** The first chord type with the given number of notes. */
int chordTypeWith (int notes)
{
    for (int i = 0; i < numChordTypes; ++i)
        if (chordTypeTable[(size_t) i].noteCount == notes)
            return i;
    // No type has that many notes. The masking test asserts on this before it writes the result to
    // the adapter.
    return -1;
}

struct InversionsFixture
{
    InversionsFixture()
        : t (GuiTestKit::Variant::plugin, [] (KWProcessor& p)
             { p.manager.sequencer.zadurOzazid.setValue (generatedPattern(), notifyOnly); })
    {
        // The pattern is already in place here, as the callback above is handed to the editor's
        // constructor. Waiting until the rows show lets the tests click them straight away.
        GuiTestKit::pumpUntil ([this]
                               { return editor().isShowing(); });
    }

    KWManager& manager() const { return t.manager(); }
    KWChordConfigurationAdapter& adapter() const { return t.manager().dice.adapter; }
    KWInversionsEditor& editor() const { return t.mainView().getChordEditor().getInversionsEditor(); }

    /** Row r's toggle: a click on its knob side. */
    void clickToggle (int row) { GuiTestKit::click (editor().getVoiceToggle (row)); }

    /** Segment `index` (0 "-12", 1 "0", 2 "+12") of row r's selector. */
    void clickOctave (int row, int index) { GuiTestKit::click (editor().getOctaveSelector (row).getButton (index)); }

    TestEditor t;
};

TEST (KWInversionsEditor, RowsLieInTheirGridAndTheMasksCoverThem)
{
    GUI_TEST_REQUIRE_DISPLAY();
    InversionsFixture f;
    auto& e = f.editor();
    const auto W = (float) e.getWidth();
    const auto H = (float) e.getHeight();

    EXPECT_EQ (e.getTitleLabel().getText(), "VOICES");
    // The top row is the highest voice: row 0 is voice 5 and row 4 is voice 1.
    EXPECT_EQ (e.getVoiceToggle (0).getName(), "5");
    EXPECT_EQ (e.getVoiceToggle (4).getButtonText(), "1");

    // Positions are fractions of the editor's size, with a pixel of leeway for rounding. Right and
    // bottom edges get a little more, since each is a position plus a size.
    EXPECT_NEAR (e.getVoiceToggle (0).getX(), 0.2f * W, 1.0f);
    EXPECT_NEAR (e.getVoiceToggle (0).getY(), 0.19f * H, 1.0f);
    EXPECT_NEAR (e.getOctaveSelector (4).getRight(), 0.92f * W, 1.5f);
    EXPECT_NEAR (e.getOctaveSelector (4).getBottom(), 0.92f * H, 1.5f);
    EXPECT_LT (e.getVoiceToggle (0).getBottom(), e.getVoiceToggle (1).getY());

    for (int r = 0; r < KWInversionsEditor::numRows; ++r)
    {
        // The voice-off mask covers the octave selector with a one-pixel margin and not the
        // toggle, so a voice that is off can be switched on again. The chord-type mask covers both
        // controls and so blocks the whole row.
        EXPECT_EQ (e.getVoiceOffMask (r).getBounds(), e.getOctaveSelector (r).getBounds().expanded (1)) << r;
        EXPECT_TRUE (e.getChordTypeMask (r).getBounds().contains (e.getVoiceToggle (r).getBounds())) << r;
        EXPECT_TRUE (e.getChordTypeMask (r).getBounds().contains (e.getOctaveSelector (r).getBounds())) << r;
    }
}

TEST (KWInversionsEditor, ChordTypeNoteCountMasksTheTopRows)
{
    GUI_TEST_REQUIRE_DISPLAY();
    InversionsFixture f;
    auto& e = f.editor();

    // Rising counts also check that masks go away again: four notes leave just row 0 masked (5 >
    // 4), and five notes leave none.
    for (const auto notes : { 3, 4, 5 })
    {
        SCOPED_TRACE (notes);
        const auto type = chordTypeWith (notes);
        ASSERT_GE (type, 0);
        f.adapter().chord.setValue (type, notifyOnly);

        // Row r shows voice 5 - r: a three-note type masks "5" and "4".
        for (int r = 0; r < KWInversionsEditor::numRows; ++r)
            EXPECT_EQ (e.getChordTypeMask (r).isVisible(), 5 - r > notes) << e.getVoiceToggle (r).getName();
    }

    // A masked row takes no clicks.
    f.adapter().chord.setValue (chordTypeWith (3), notifyOnly);
    // Rows 0 and 1 are both masked now. One click aims at a toggle and the other at a selector, so
    // both kinds of control are checked against this snapshot.
    const auto before = f.adapter().inversions.getValue();
    f.clickToggle (0);
    f.clickOctave (1, 2);
    EXPECT_EQ (f.adapter().inversions.getValue(), before);
}

TEST (KWInversionsEditor, VoiceSwitchWritesEveryRowsFlagAndMasksItsSelector)
{
    GUI_TEST_REQUIRE_DISPLAY();
    InversionsFixture f;
    auto& e = f.editor();
    f.adapter().chord.setValue (chordTypeWith (5), notifyOnly);

    // All voices start on, and voice 2 is an octave up. The non-zero offset would reveal a toggle
    // that resets the octave when it switches the voice off.
    Inversions start {};
    for (size_t k = 0; k < start.size(); ++k)
        start[k] = { true, k == 1 ? 1 : 0 };
    f.adapter().inversions.setValue (start, notifyOnly);
    EXPECT_FALSE (e.getVoiceOffMask (3).isVisible());

    // Row 3 is voice 2, element 1.
    f.clickToggle (3);
    auto now = f.adapter().inversions.getValue();
    EXPECT_FALSE (now[1].first);
    EXPECT_EQ (now[1].second, 1) << "the offset is kept";
    EXPECT_TRUE (now[0].first && now[2].first && now[3].first && now[4].first);
    EXPECT_TRUE (e.getVoiceOffMask (3).isVisible());
    // The sequencer is not running and no chord has been picked, so the adapter's edit has to
    // appear in the dice as well.
    EXPECT_TRUE (f.manager().dice.inversions.getValue()[1].first == false) << "the dice are the target";

    // Switches the voice back on. The selector's index is the offset plus one, so the kept offset
    // of 1 selects segment 2, "+12".
    f.clickToggle (3);
    now = f.adapter().inversions.getValue();
    EXPECT_TRUE (now[1].first);
    EXPECT_FALSE (e.getVoiceOffMask (3).isVisible());
    EXPECT_EQ (e.getOctaveSelector (3).getSelectedIndex(), 2) << "it shows the octave it had";

    // Takes back just the second click, so voice 2 is off again. The message loop is pumped until
    // the adapter reports it, and then the mask must agree.
    f.manager().undoManager.undo();
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return ! f.adapter().inversions.getValue()[1].first; }));
    EXPECT_TRUE (e.getVoiceOffMask (3).isVisible());
}

TEST (KWInversionsEditor, OctaveChoiceWritesTheOffsetsOfAllRowsAsOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    InversionsFixture f;
    f.adapter().chord.setValue (chordTypeWith (5), notifyOnly);

    Inversions start {};
    for (auto& v : start)
        v = { true, 0 };
    // Voice 5 is given an offset other than 0, so a click on another row that wrote zeros for the
    // rest would be noticed.
    start[4].second = -1;
    f.adapter().inversions.setValue (start, notifyOnly);

    // Row 4 is element 0, and segment 2 stands for an offset of +1.
    f.clickOctave (4, 2); // voice 1 up an octave
    auto now = f.adapter().inversions.getValue();
    EXPECT_EQ (now[0].second, 1);
    EXPECT_EQ (now[4].second, -1) << "the other rows are written as they show";
    EXPECT_TRUE (now[0].first);

    // One undo has to restore the whole write. The wait looks at the data, and the check after it
    // looks at the selector, which must be back on segment 1, "0".
    f.manager().undoManager.undo();
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return f.adapter().inversions.getValue()[0].second == 0; }));
    EXPECT_EQ (f.editor().getOctaveSelector (4).getSelectedIndex(), 1);
}

TEST (KWInversionsEditor, InfinityLockDiceAndReset)
{
    GUI_TEST_REQUIRE_DISPLAY();
    InversionsFixture f;
    auto& e = f.editor();
    auto& dice = f.manager().dice;

    // Switches infinity on; the adapter and the dice behind it must both report it.
    GuiTestKit::click (e.getInfinityButton());
    EXPECT_TRUE (f.adapter().inversionsInfinity.getValue());
    EXPECT_TRUE (dice.inversionsInfinity.getValue());

    // Switching infinity off puts the dice's voices into the generated chords.
    Inversions lowered {};
    for (auto& v : lowered)
        v = { true, -1 };
    // Changes the dice while infinity is on. The generated chords still have octave 0, so finding
    // -1 in them after the next click shows that this click copied the voices over.
    dice.inversions.setValue (lowered, notifyOnly);
    GuiTestKit::click (e.getInfinityButton());
    EXPECT_FALSE (dice.inversionsInfinity.getValue());
    for (const auto& c : f.manager().sequencer.zadurOzazid.getValue())
        EXPECT_EQ (c.inversions[0].octave, -1);

    GuiTestKit::click (e.getLockButton());
    EXPECT_TRUE (dice.inversionsLock.getValue());
    // Taken after locking, so the dice press that follows has to leave exactly this value.
    const auto locked = f.adapter().inversions.getValue();
    GuiTestKit::click (e.getDiceButton());
    EXPECT_EQ (f.adapter().inversions.getValue(), locked) << "a locked group is not diced";

    // The press on the locked group changed nothing and left no undo step of its own, so a single
    // undo reaches the lock click.
    f.manager().undoManager.undo();
    EXPECT_FALSE (dice.inversionsLock.getValue());
    EXPECT_FALSE (e.getLockButton().getToggleState());

    // The voices are still the lowered ones at this point. Comparing with them afterwards shows
    // that the reset replaced them, and comparing with the dice shows that both sides hold the
    // same new value.
    GuiTestKit::click (e.getResetButton());
    EXPECT_EQ (f.adapter().inversions.getValue(), dice.inversions.getValue());
    EXPECT_NE (f.adapter().inversions.getValue(), lowered);
}

TEST (KWInversionsEditor, EditWhileTheSequencersChordIsTargetedLandsOnTheSoundingStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    InversionsFixture f;
    auto& renderer = f.manager().renderer;
    f.adapter().chord.setValue (chordTypeWith (5), notifyOnly);

    // Imitates a running sequencer without audio: the position, the running flag and then the
    // sounding chord are written directly. Step 5 lies in steps 4 to 7, so the chord handed over
    // is the generated one at index 1.
    renderer.currentStep.setValue (5, notifyOnly);
    renderer.sequencerRunning.setValue (true, notifyOnly);
    renderer.sequencerChord.setValue ({ true, generatedPattern()[1] }, notifyOnly);
    // Kind 1 is the selection that follows the sounding chord. The adapter may need the message
    // loop to reach it, and a click before that would edit another target.
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return f.adapter().getSelectionKind() == 1; }));

    f.clickOctave (2, 0); // voice 3 down an octave
    // The edit turns the following selection into a fixed one: kind 2, with the index of the chord
    // under the current step.
    const auto selector = f.adapter().selector.getValue();
    EXPECT_EQ (selector.kind, 2);
    EXPECT_EQ (selector.index, 1);

    // Row 2 is element 2 and segment 0 means -1. Both neighbours are checked too, so an edit
    // spread over the pattern would fail.
    const auto list = f.manager().sequencer.zadurOzazid.getValue();
    EXPECT_EQ (list[1].inversions[2].octave, -1) << "the sounding step took the edit";
    EXPECT_EQ (list[0].inversions[2].octave, 0);
    EXPECT_EQ (list[2].inversions[2].octave, 0);
}

TEST (KWInversionsEditor, AClickWhileAUserPatternChordSoundsTakesEffectOnTheStepItMovesTo)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // The user chord sounds; the generated chord under the same step differs from it, so moving
    // the edit there reloads the rows.
    KWChord userChord = generatedPattern()[1];
    // Two differences from the generated chord: voice 5 is off and voice 2 is an octave up. The
    // first tells when the rows have loaded the user chord, and both show later whether its values
    // leaked into the step.
    userChord.inversions[4].enabled = 0;
    userChord.inversions[1].octave = 1;

    const struct
    {
        const char* name;
        bool toggle;
        // The segment counts just for octave clicks; the toggle case passes -1 to mark it as
        // unused.
        int row, segment;
        // The enabled flag and the octave that the clicked voice must have in the step afterwards.
        KWChord::Inversion expected;
    } cases[] = {
        { "voice 3 switched off", true, 2, -1, { 0, 0 } },
        { "voice 3 an octave down", false, 2, 0, { 1, -1 } },
        { "voice 1 an octave up", false, 4, 2, { 1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new editor for each case, because a click changes both the pattern and the selection.
        InversionsFixture f;
        auto& renderer = f.manager().renderer;
        f.adapter().chord.setValue (chordTypeWith (5), notifyOnly);
        f.manager().sequencer.humanChords.setValue ({ userChord }, notifyOnly);

        renderer.currentStep.setValue (5, notifyOnly);
        renderer.sequencerRunning.setValue (true, notifyOnly);
        renderer.sequencerChord.setValue ({ true, userChord }, notifyOnly);
        // The selection kind alone would not prove that the rows are up to date. Voice 5 is off in
        // the user chord alone, so its toggle in row 0 confirms that they were reloaded.
        ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                            { return f.adapter().getSelectionKind() == 1 && ! f.editor().getVoiceToggle (0).getToggleState(); }))
            << "the rows show the sounding user chord";

        if (c.toggle)
            f.clickToggle (c.row);
        else
            f.clickOctave (c.row, c.segment);

        // The selection moves to the generated list, list 0, at index 1. The user chord sits at
        // index 0 of its own list, so the index also tells the two apart.
        const auto selector = f.adapter().selector.getValue();
        EXPECT_EQ (selector.kind, 2);
        EXPECT_EQ (selector.list, 0);
        EXPECT_EQ (selector.index, 1);

        // Row 2 gives element 2, and row 4 gives element 0.
        const auto voice = (size_t) (KWInversionsEditor::numRows - 1 - c.row);
        const auto step = f.manager().sequencer.zadurOzazid.getValue()[1];
        EXPECT_EQ (step.inversions[voice].enabled, c.expected.enabled) << "the click took effect";
        EXPECT_EQ (step.inversions[voice].octave, c.expected.octave) << "the click took effect";

        // The other voices keep the step's own values, not the user chord's.
        for (size_t v = 0; v < step.inversions.size(); ++v)
        {
            if (v == voice)
                continue;
            // Elements 4 and 1 are the telling ones: the user chord has 0 and +1 there, while the
            // step must keep enabled 1 and octave 0.
            EXPECT_EQ (step.inversions[v].enabled, 1) << "voice " << v + 1;
            EXPECT_EQ (step.inversions[v].octave, 0) << "voice " << v + 1;
        }

        // Moving the selection reloads the rows from the step, which must not undo the click: the
        // adapter and both controls have to show the new value.
        EXPECT_EQ (f.adapter().inversions.getValue()[voice].first, c.expected.enabled != 0) << "the rows show it";
        EXPECT_EQ (f.adapter().inversions.getValue()[voice].second, (int) c.expected.octave);
        EXPECT_EQ (f.editor().getVoiceToggle (c.row).getToggleState(), c.expected.enabled != 0);
        EXPECT_EQ (f.editor().getOctaveSelector (c.row).getSelectedIndex(), c.expected.octave + 1);
        // The chord that was sounding must come through unchanged in all its voices, although the
        // rows were showing it when the click came.
        const auto user = f.manager().sequencer.humanChords.getValue()[0];
        for (size_t v = 0; v < user.inversions.size(); ++v)
        {
            EXPECT_EQ (user.inversions[v].enabled, userChord.inversions[v].enabled) << "the user chord is not the target";
            EXPECT_EQ (user.inversions[v].octave, userChord.inversions[v].octave) << "the user chord is not the target";
        }
    }
}

} // namespace KWInversionsEditorTests
