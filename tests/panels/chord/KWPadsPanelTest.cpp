/*
 * Drives the chord pad panel inside a whole editor with simulated mouse input, then checks what
 * reaches the stored pad list, the undo history, the MIDI output and the painted pixels.
 * PadsFixture loads a chord list into the sequencer before the editor opens, so the pads are
 * filled from the model and not by clicks. The list is compact: a chord's firstStep names its pad,
 * so tests read chords by pad through the panel and by list position through padList(). Where
 * sound matters, a BlockDriver runs the processor by hand, because a press is only heard once the
 * next block is processed. The model is read straight after an undo or an input, while widgets
 * that follow an undo are awaited with pumpUntil.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/BlockDriver.h"
#include "helpers/GuiTestKit.h"
#include "helpers/ThreeVoiceChords.h"
#include "panels/chord/KWPadsPanel.h"
#include "processor/KWProcessor.h"

namespace KWPadsPanelTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

using ThreeVoiceChords::padChord;

/** An editor showing the pads, with the given pad list loaded before it opens. */
struct PadsFixture
{
    // The setup function captures its own copy of the chords, so it does not depend on how long
    // the caller's argument lives.
    explicit PadsFixture (const KWChordList16& chords = {}, Variant variant = Variant::plugin)
        : t (variant, [chords] (KWProcessor& p)
             {
                 // Without this the wait below could not succeed: the constructor pumps messages
                 // until the panel is showing.
                 p.manager.padsVisible.setValue (true, notifyOnly);
                 p.manager.sequencer.padChords.setValue (chords, notifyOnly); })
    {
        GuiTestKit::pumpUntil ([this]
                               { return panel().isShowing(); });
    }

    KWManager& manager() const { return t.manager(); }
    KWPadsPanel& panel() const { return t.mainView().getPadsPanel(); }
    // Dereferences the lookup, so i has to be 0 to 15; getPad returns null for numbers outside
    // that range.
    KWPadButton& pad (int i) const { return *panel().getPad (i); }
    // The text has to match a button that exists, because the found pointer is dereferenced
    // unchecked.
    juce::Button& button (const juce::String& text) const { return *GuiTestKit::findButtonByText (panel(), text); }
    // Returns a copy, so a list taken before an action can be compared with the list after it.
    KWChordList16 padList() const { return manager().sequencer.padChords.getValue(); }

    TestEditor t;
};

// Collects note numbers in event order, so front() is the first note sent. JUCE counts a note-on
// with velocity 0 as a note-off here, which means that such an event lands in the "off" list.
std::vector<int> notesOf (const std::vector<BlockDriver::Event>& events, bool on)
{
    std::vector<int> notes;
    for (const auto& e : events)
        if (on ? e.message.isNoteOn() : e.message.isNoteOff())
            notes.push_back (e.message.getNoteNumber());
    return notes;
}

TEST (KWPadsPanel, LayoutPutsSixteenPadsInTwoBlocksAndTheButtonsBeside)
{
    // Comes before the fixture, whose constructor already opens the editor.
    GUI_TEST_REQUIRE_DISPLAY();
    PadsFixture f;

    auto& panel = f.panel();
    ASSERT_EQ (GuiTestKit::findAllByType<KWPadButton> (panel).size(), 16u);
    // The fixture's button() dereferences this same lookup, so a missing button has to stop the
    // test here.
    for (const auto* text : { "Latch", "Save", "Clear", "Clear All" })
        ASSERT_NE (GuiTestKit::findButtonByText (panel, text), nullptr) << text;

    EXPECT_EQ (f.pad (0).getNumberLabel().getText(), "1");
    EXPECT_EQ (f.pad (15).getNumberLabel().getText(), "16");
    EXPECT_EQ (f.pad (3).getNumberLabel().getName(), "padNumLabel");

    // Pads 1-4 above 5-8 on the left, 9-12 above 13-16 on the right, a double gap in between.
    EXPECT_EQ (f.pad (0).getY(), f.pad (3).getY());
    EXPECT_LT (f.pad (0).getBottom(), f.pad (4).getY());
    EXPECT_EQ (f.pad (0).getX(), f.pad (4).getX());
    EXPECT_LT (f.pad (3).getRight(), f.pad (8).getX());
    // The gap between two neighbouring pads becomes the unit for the gap between the blocks; the
    // tolerance of two pixels absorbs the rounding of the pad bounds.
    const auto gap = f.pad (1).getX() - f.pad (0).getRight();
    EXPECT_GT (gap, 0);
    EXPECT_NEAR (f.pad (8).getX() - f.pad (3).getRight(), 2 * gap, 2);
    EXPECT_EQ (f.pad (8).getY(), f.pad (0).getY());
    EXPECT_EQ (f.pad (12).getY(), f.pad (4).getY());

    const auto W = (float) panel.getWidth();
    // The pads start at 13.9 % of the panel width and span 73 %, so they end at 86.9 %. In a panel
    // 1000 pixels wide that is x = 139 to 869, with Latch starting at 20 and Clear All beyond 869.
    EXPECT_NEAR (f.pad (0).getX(), 0.139f * W, 1.0f);
    EXPECT_NEAR (f.pad (15).getRight(), 0.139f * W + 0.73f * W, 1.5f);
    EXPECT_NEAR (f.button ("Latch").getX(), 0.02f * W, 1.0f);
    EXPECT_GT (f.button ("Clear All").getX(), f.pad (15).getRight());
}

TEST (KWPadsPanel, LatchStartsOnAndAClickIsOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PadsFixture f;

    auto& latch = f.button ("Latch");
    // The button mirrors lockPadsToTempo, which is on in a fresh manager; both sides are checked
    // before and after the click.
    EXPECT_TRUE (f.manager().sequencer.lockPadsToTempo.getValue());
    EXPECT_TRUE (latch.getToggleState());

    GuiTestKit::click (latch);
    EXPECT_FALSE (f.manager().sequencer.lockPadsToTempo.getValue());
    EXPECT_FALSE (latch.getToggleState());

    // A single undo has to bring the flag back. The button follows through the message loop, so it
    // is awaited.
    f.manager().undoManager.undo();
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return latch.getToggleState(); }));
    EXPECT_TRUE (f.manager().sequencer.lockPadsToTempo.getValue());
}

TEST (KWPadsPanel, ClearAllEmptiesThePadsAndUndoRestoresThem)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // The first argument is the pad and the second the note, so these chords sit at list positions
    // 0, 1 and 2 but on pads 0, 5 and 12.
    PadsFixture f ({ padChord (0), padChord (5, 64), padChord (12, 67) });

    EXPECT_TRUE (f.pad (0).getHasChord());
    EXPECT_TRUE (f.pad (5).getHasChord());
    EXPECT_TRUE (f.pad (12).getHasChord());
    EXPECT_FALSE (f.pad (1).getHasChord());

    // Switched on beforehand so that the test can see Clear All switch it off.
    f.manager().padsClearMode.setValue (true, notifyOnly);
    GuiTestKit::click (f.button ("Clear All"));
    EXPECT_TRUE (f.padList().empty());
    EXPECT_FALSE (f.manager().padsClearMode.getValue()) << "Clear All leaves clear mode";
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return ! f.pad (5).getHasChord() && ! f.button ("Clear").getToggleState(); }));

    // One undo brings back all three chords, so emptying the pads was stored as one step and not
    // one per pad.
    f.manager().undoManager.undo();
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return f.pad (12).getHasChord(); }));
    EXPECT_EQ (f.padList().size(), 3u);
    EXPECT_TRUE (f.pad (0).getHasChord());
    EXPECT_TRUE (f.pad (5).getHasChord());
    EXPECT_EQ (f.pad (12).getChord().note, 67);
}

TEST (KWPadsPanel, AnEmptyPadTakesThePlayedChordOnce)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PadsFixture f;

    auto& renderer = f.manager().renderer;
    // The played chord carries pad number 9 while pad 3 gets clicked, so a number that was merely
    // copied would show up below.
    renderer.playedChord.setValue ({ true, padChord (9, 62) }, notifyOnly);
    renderer.hasPlayedChord.setValue (true, notifyOnly);

    GuiTestKit::click (f.pad (3));
    // An assertion, because the next lines index the first element.
    ASSERT_EQ (f.padList().size(), 1u);
    EXPECT_EQ (f.padList()[0].firstStep, 3) << "the chord is numbered as the pad it went to";
    EXPECT_EQ (f.padList()[0].note, 62);
    EXPECT_TRUE (f.pad (3).getHasChord());
    EXPECT_FALSE (renderer.hasPlayedChord.getValue());

    // The first click cleared hasPlayedChord, so this one finds nothing to store and must leave
    // both the list and the pad as they were.
    GuiTestKit::click (f.pad (4));
    EXPECT_EQ (f.padList().size(), 1u) << "a second empty pad waits for new note input";
    EXPECT_FALSE (f.pad (4).getHasChord());

    f.manager().undoManager.undo();
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return ! f.pad (3).getHasChord(); }));
    EXPECT_TRUE (f.padList().empty());
}

TEST (KWPadsPanel, PressAndReleasePlayAndEndThePadChord)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PadsFixture f ({ padChord (2, 60) });
    BlockDriver driver (f.t.processor(), 512);
    // Runs two blocks before the press and drops their events, so only what follows the press is
    // counted.
    driver.run (2);

    const auto before = f.padList();
    GuiTestKit::mouseDown (f.pad (2), f.pad (2).getLocalBounds().getCentre().toFloat());
    // The press happens between blocks; the processor can only answer it while these blocks run.
    const auto pressed = driver.run (2);
    const auto on = notesOf (pressed, true);
    ASSERT_FALSE (on.empty()) << "the held pad sounds in the next block";
    EXPECT_EQ (on.front(), 60);

    GuiTestKit::mouseUp (f.pad (2), f.pad (2).getLocalBounds().getCentre().toFloat());
    const auto released = driver.run (2);
    // Compares the number of note-offs with the number of note-ons, so a chord of several notes
    // must end completely.
    EXPECT_EQ (notesOf (released, false).size(), on.size()) << "the release ends every sounding note";
    EXPECT_EQ (f.padList().size(), before.size()) << "playing a pad never changes the pad list";
    EXPECT_EQ (f.padList()[0].note, 60);
}

TEST (KWPadsPanel, PressesThatPlayNothing)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // Three targets that must stay silent: the number label of a filled pad, a pad without a
    // chord, and a filled pad while clear mode is on.
    enum class Case
    {
        numberLabel,
        emptyPad,
        clearMode
    };

    for (const auto c : { Case::numberLabel, Case::emptyPad, Case::clearMode })
    {
        // Each case gets its own editor, since the clear mode case empties the list and changes
        // the undo history.
        PadsFixture f ({ padChord (2, 60) });
        BlockDriver driver (f.t.processor(), 512);
        driver.run (1);
        // Taken before the press, so that an unchanged index proves that no undo step was added.
        const auto undoIndex = f.manager().undoManager.getIndex();

        if (c == Case::clearMode)
            f.manager().padsClearMode.setValue (true, notifyOnly);

        // The casts give the branches one common type, which the conditional operator needs for a
        // label and a pad.
        juce::Component& target = c == Case::numberLabel ? static_cast<juce::Component&> (f.pad (2).getNumberLabel())
                                  : c == Case::emptyPad  ? static_cast<juce::Component&> (f.pad (7))
                                                         : static_cast<juce::Component&> (f.pad (2));
        const auto centre = target.getLocalBounds().getCentre().toFloat();

        // Press and release are separate so that blocks run while the button is held; a note
        // started by the press would appear there.
        GuiTestKit::mouseDown (target, centre);
        EXPECT_TRUE (notesOf (driver.run (2), true).empty()) << (int) c;
        GuiTestKit::mouseUp (target, centre);
        driver.run (1);

        if (c == Case::clearMode)
        {
            // The click removed the chord instead, as one undo step, and left clear mode.
            EXPECT_TRUE (f.padList().empty());
            EXPECT_FALSE (f.manager().padsClearMode.getValue());
            f.manager().undoManager.undo();
            EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                                { return f.pad (2).getHasChord(); }));
        }
        else
        {
            EXPECT_EQ (f.padList().size(), 1u) << (int) c;
            EXPECT_EQ (f.manager().undoManager.getIndex(), undoIndex) << "the press recorded nothing";
        }
    }
}

TEST (KWPadsPanel, ClearModeRemovesExactlyTheClickedChord)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PadsFixture f ({ padChord (1, 61), padChord (6, 66), padChord (14, 74) });

    // Clear only switches the mode on; the chord is removed by the click on a pad that follows.
    GuiTestKit::click (f.button ("Clear"));
    EXPECT_TRUE (f.manager().padsClearMode.getValue());

    GuiTestKit::click (f.pad (6));
    // The list closes up when a chord goes, but the others stay on their pads, because firstStep
    // and not the list position decides the pad.
    ASSERT_EQ (f.padList().size(), 2u);
    EXPECT_FALSE (f.pad (6).getHasChord());
    EXPECT_EQ (f.pad (1).getChord().note, 61);
    EXPECT_EQ (f.pad (14).getChord().note, 74) << "the later chords keep their pads";
    // The mode stays on while chords remain. Removing the only chord, as in
    // PressesThatPlayNothing, switches it off.
    EXPECT_TRUE (f.manager().padsClearMode.getValue());

    GuiTestKit::click (f.pad (3)); // empty: nothing
    EXPECT_EQ (f.padList().size(), 2u);

    // Also shows that the click on the empty pad recorded nothing: had it added a step, this undo
    // would take back that step and pad 6 would stay empty.
    f.manager().undoManager.undo();
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return f.pad (6).getHasChord(); }));
    EXPECT_EQ (f.pad (6).getChord().note, 66);
}

TEST (KWPadsPanel, ALoadedListWithDuplicateOrForeignPadsNeverGrowsPastSixteen)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // Sixteen chords on fewer than sixteen pads: duplicates, and numbers outside the pads.
    KWChordList16 chords;
    // Pads 0 to 5 get two chords each, with the notes 50 to 61: pad 0 gets 50 at i = 0 and 56 at i
    // = 6.
    for (int i = 0; i < 12; ++i)
        chords.push_back (padChord (i % 6, 50 + i));
    // Four more chords fill the list to sixteen, although none of them has a pad to appear on.
    for (const int outside : { 16, 40, 200, 255 })
        chords.push_back (padChord (outside));

    PadsFixture f (chords);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (f.pad (i).getHasChord(), i < 6) << "pad " << i;
    EXPECT_EQ (f.pad (0).getChord().note, 56) << "a later chord of the same pad wins";
    EXPECT_EQ (f.panel().getPad (16), nullptr);
    EXPECT_EQ (f.panel().getPad (-1), nullptr);

    // Offers a played chord to pad 9, which looks empty on the panel although the list behind it
    // is full.
    auto& renderer = f.manager().renderer;
    renderer.playedChord.setValue ({ true, padChord (0, 70) }, notifyOnly);
    renderer.hasPlayedChord.setValue (true, notifyOnly);

    GuiTestKit::click (f.pad (9));
    EXPECT_EQ (f.padList().size(), 16u) << "the full list took nothing";
    EXPECT_FALSE (f.pad (9).getHasChord());
    EXPECT_TRUE (renderer.hasPlayedChord.getValue()) << "the played chord was not used up";

    // A press on a pad whose chord comes later in the list plays that later chord.
    BlockDriver driver (f.t.processor(), 512);
    driver.run (1);
    // Playing has to choose the same chord as the display: 56 from the later entry, not 50 from
    // the first.
    GuiTestKit::mouseDown (f.pad (0), f.pad (0).getLocalBounds().getCentre().toFloat());
    const auto on = notesOf (driver.run (2), true);
    GuiTestKit::mouseUp (f.pad (0), f.pad (0).getLocalBounds().getCentre().toFloat());
    ASSERT_FALSE (on.empty());
    EXPECT_EQ (on.front(), 56);
}

TEST (KWPadsPanel, SaveAndHideButtonsSetTheirFlags)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PadsFixture f;

    int saveRequests = 0;
    // An empty listener serves only to own the connection made below.
    struct Counter : KWListener
    {
    } counter;
    f.manager().presetsManager.padsSaveRequested.connect (&counter, [&]
                                                          { ++saveRequests; });

    GuiTestKit::click (f.button ("Save"));
    // The request may arrive after the click, so the count is awaited; the presets flag is then
    // read from the model.
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return saveRequests == 1; }));
    EXPECT_TRUE (f.manager().presetsVisible.getValue());
    // Save opened the presets, so they are closed again before the hide button is tried.
    f.manager().presetsVisible.setValue (false, notifyOnly);
    GuiTestKit::pumpBriefly();

    GuiTestKit::click (f.panel().getHidePadsButton());
    EXPECT_FALSE (f.manager().padsVisible.getValue());
    // Ends the connection while the signal and the captured counter both still exist.
    counter.unbindAll();
}

TEST (KWPadsPanel, FilledPadsPaintTheirGroupColours)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PadsFixture f ({ padChord (0), padChord (8) });

    // One pad from each block, since the two halves have different colours.
    for (const int i : { 0, 8 })
    {
        auto& pad = f.pad (i);
        const auto centre = pad.getLocalBounds().getCentre();
        const auto colour = GuiTestKit::colourAt (pad, centre.x, centre.y);
        const auto inner = KWPadButton::innerColour (i, false);
        EXPECT_NEAR (colour.getRed(), inner.getRed(), 12) << i;
        EXPECT_NEAR (colour.getBlue(), inner.getBlue(), 12) << i;
    }

    const auto centre = f.pad (1).getLocalBounds().getCentre();
    EXPECT_EQ (GuiTestKit::colourAt (f.pad (1), centre.x, centre.y + 10), juce::Colour (0xff373664)) << "an empty pad";

    // Held down, the inner colour brightens: each channel c becomes 255 - (255 - c) / 1.1,
    // truncated (worked out by hand).
    const struct
    {
        int pad;
        bool down;
        // For pad 0, red 0x70 is 112 and becomes 255 - 143 / 1.1 = 125, which is 0x7d; blue 0xdf
        // is 223 and becomes 225.9, truncated to 225, which is 0xe1.
        juce::uint32 inner;
    } cases[] = {
        { 0, false, 0xff7056df },
        { 7, false, 0xff7056df },
        { 8, false, 0xffef4775 },
        { 15, false, 0xffef4775 },
        { 0, true, 0xff7d65e1 },
        { 7, true, 0xff7d65e1 },
        { 8, true, 0xfff05781 },
        { 15, true, 0xfff05781 },
    };

    // Pads 0 and 7 share one colour and 8 and 15 the other, which pins the change of group between
    // 7 and 8.
    for (const auto& c : cases)
        EXPECT_EQ (KWPadButton::innerColour (c.pad, c.down), juce::Colour (c.inner)) << "pad " << c.pad << (c.down ? " down" : " up");
}

TEST (KWPadsPanel, ReleasingOverAnotherPadStillEndsTheHeldChord)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // Both pads hold a chord, so starting the other one by mistake would be heard.
    PadsFixture f ({ padChord (2, 60), padChord (3, 64) });
    BlockDriver driver (f.t.processor(), 512);
    driver.run (1);

    auto& held = f.pad (2);
    GuiTestKit::mouseDown (held, held.getLocalBounds().getCentre().toFloat());
    const auto on = notesOf (driver.run (2), true);
    ASSERT_FALSE (on.empty());

    // Over the neighbouring pad, in the held pad's coordinates.
    const auto over = held.getLocalPoint (&f.pad (3), f.pad (3).getLocalBounds().getCentre()).toFloat();
    // JUCE keeps sending the drag and the release to the component that was pressed, so both
    // events go to the held pad although the mouse is over its neighbour.
    GuiTestKit::mouseMove (held, over);
    GuiTestKit::mouseUp (held, over);
    const auto later = driver.run (2);
    EXPECT_EQ (notesOf (later, false).size(), on.size());
    EXPECT_TRUE (notesOf (later, true).empty()) << "the other pad was not started";
    EXPECT_EQ (f.padList().size(), 2u);
}

TEST (KWPadsPanel, ClearAllOnEmptyPadsStillRecordsAStepThatChangesNothing)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PadsFixture f;

    // The index is compared because the list is empty before and after and cannot show that a step
    // was recorded.
    const auto before = f.manager().undoManager.getIndex();
    GuiTestKit::click (f.button ("Clear All"));
    EXPECT_NE (f.manager().undoManager.getIndex(), before);
    EXPECT_TRUE (f.manager().undoManager.canUndo());
    f.manager().undoManager.undo();
    EXPECT_TRUE (f.padList().empty());
}

} // namespace KWPadsPanelTests
