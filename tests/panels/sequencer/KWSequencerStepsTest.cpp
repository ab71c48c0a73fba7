/*
 * Exercises the step grid and its two rows, robot and human, through simulated mouse input and
 * pixel samples. Each test opens a grid on a processor's model, aims at a cell or at part of a
 * chord's block using the geometry the rows report themselves, and reads the resulting chord list,
 * selection or undo index back from the model. Two tests also run audio blocks, following a step
 * from the renderer to the lit cell and a drawn chord to its note-ons. A click adds a chord only
 * once one has been played, so tests that add chords call playChord first.
 */
#include <gtest/gtest.h>

#include "helpers/BlockDriver.h"
#include "helpers/GuiTestKit.h"
#include "helpers/SequencerGridHost.h"
#include "helpers/ThreeVoiceChords.h"
#include "panels/sequencer/KWSequencerSteps.h"
#include "processor/KWProcessor.h"
#include "tests/uikit/widgets/WidgetTestHost.h"
#include "uikit/KWColours.h"

#include <vector>

namespace KWSequencerStepsTests
{
using KWWriteFlags::notifyOnly;

using ThreeVoiceChords::chordAt;

using Span = std::pair<int, int>;

// Reduces a list to start and length pairs in list order, so a comparison ignores notes and other
// fields. Tests that care which chord is which look at the note separately.
std::vector<Span> spansOf (const KWChordList64& chords)
{
    std::vector<Span> spans;
    for (const auto& c : chords)
        spans.emplace_back (c.firstStep, c.steps);
    return spans;
}

/** A grid of 16 steps, 1000 x 100, on a processor's model, on the desktop. */
struct Fixture : SequencerGridHost
{
    using SequencerGridHost::SequencerGridHost;

    KWSequencerRow& human() { return grid->getHumanRow(); }
    KWSequencerRow& robot() { return grid->getRobotRow(); }

    /** The centre of cell k of a row, in the row's coordinates. */
    static juce::Point<float> cellCentre (KWSequencerRow& row, int k) { return row.getCellBounds (k).getCentre(); }

    /** A point on a chord's block: its middle, or just inside its left or right end. */
    static juce::Point<float> middleOf (KWSequencerRow& row, int first, int length)
    {
        return row.getHitRectangle (first, length).getCentre();
    }

    // Two pixels inside the right edge still hits the block but lies in the zone that stretches
    // it, whereas the middle of the block moves it.
    static juce::Point<float> rightEndOf (KWSequencerRow& row, int first, int length)
    {
        const auto r = row.getHitRectangle (first, length);
        return { r.getRight() - 2.0f, r.getCentreY() };
    }

    // Stores the chord as sounding and also raises the flag that one has been played. The two are
    // separate values: a test can later silence the chord without withdrawing the flag.
    void playChord (const KWChord& chord)
    {
        manager().renderer.playedChord.setValue ({ true, chord }, notifyOnly);
        manager().renderer.hasPlayedChord.setValue (true, notifyOnly);
    }
};

TEST (KWSequencerSteps, CellsAreOneSeventiethOfTheWidthSpreadEvenlyBetweenTheMargins)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (int n : { 16, 64 })
    {
        SCOPED_TRACE (n);
        Fixture f (n);
        auto& grid = *f.grid;
        // The grid keeps a margin of 3 pixels on each side, so a cell is (1000 - 6) / 70 = 14.2
        // pixels wide, whatever the number of steps.
        const auto w = (1000.0f - 6.0f) / 70.0f;

        ASSERT_EQ (grid.getNumCells(), n);
        EXPECT_NEAR (grid.getCellBounds (0).getX(), 3.0f, 0.01f);
        EXPECT_NEAR (grid.getCellBounds (n - 1).getRight(), 997.0f, 0.01f);

        // The first gap serves as the measure for all the others. What the cells leave free is
        // shared out between them: about 51.1 pixels per gap with 16 cells, about 1.35 with 64.
        const auto gap = grid.getCellBounds (1).getX() - grid.getCellBounds (0).getRight();
        for (int k = 0; k < n; ++k)
        {
            EXPECT_NEAR (grid.getCellBounds (k).getWidth(), w, 0.01f) << k;
            if (k > 0)
            {
                EXPECT_NEAR (grid.getCellBounds (k).getX() - grid.getCellBounds (k - 1).getRight(), gap, 0.01f) << k;
            }
            // Exact equality is intended: a point over a cell of the grid must be over the same
            // cell of a row.
            EXPECT_EQ (f.human().getCellBounds (k).getX(), grid.getCellBounds (k).getX()) << "the rows' cells line up with the grid's";
        }
    }
}

TEST (KWSequencerSteps, RowsSitAtTheirShareOfTheGrid)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    // Both rows take the full width, so x coordinates are the same in the grid and in its rows. A
    // row is 18 pixels high, which makes y = 9 its middle.
    EXPECT_EQ (f.robot().getBounds(), juce::Rectangle<int> (0, 0, 1000, 18));
    EXPECT_EQ (f.human().getBounds(), juce::Rectangle<int> (0, 52, 1000, 18));
}

TEST (KWSequencerRow, PressInACellAddsThePlayedChordAndARightClickRemovesIt)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    auto& row = f.human();
    auto& undo = f.manager().undoManager;

    // This click comes before playChord, so the row has no chord to place.
    GuiTestKit::click (row, Fixture::cellCentre (row, 5));
    EXPECT_TRUE (f.sequencer().humanChords.getValue().empty()) << "nothing was played from note input yet";

    f.playChord (chordAt (0, 0, 64));
    // The point is halfway across the gap: cell 5 ends at about 343.8 and cell 6 begins at about
    // 394.9, so the press falls near 369.4, well clear of both.
    const auto between = (row.getCellBounds (5).getRight() + row.getCellBounds (6).getX()) / 2.0f;
    GuiTestKit::click (row, { between, 9.0f });
    EXPECT_TRUE (f.sequencer().humanChords.getValue().empty()) << "a press between cells adds nothing";

    // The index is read after the two presses that add nothing, so the expected increase of one
    // belongs to the next click alone.
    const auto depth = undo.getIndex();
    GuiTestKit::click (row, Fixture::cellCentre (row, 5));
    const auto added = f.sequencer().humanChords.getValue();
    ASSERT_EQ (spansOf (added), (std::vector<Span> { { 5, 1 } }));
    EXPECT_EQ (added[0].note, 64) << "the played chord is what was added";
    EXPECT_EQ (undo.getIndex(), (depth + 1) % KWUndoManager::numSteps) << "adding is one undo step";
    EXPECT_EQ (row.getChords().size(), 1u);
    EXPECT_EQ (row.getDragMode(), KWSequencerRow::noDrag);

    // The right click is aimed at the block of the chord just added, one step long at step 5.
    GuiTestKit::rightClick (row, Fixture::middleOf (row, 5, 1));
    EXPECT_TRUE (f.sequencer().humanChords.getValue().empty());
    EXPECT_TRUE (f.manager().renderer.hasPlayedChord.getValue()) << "the played chord can be placed again";

    undo.undo();
    EXPECT_EQ (spansOf (f.sequencer().humanChords.getValue()), (std::vector<Span> { { 5, 1 } })) << "the removal is undone";
}

TEST (KWSequencerRow, AFullUserPatternTakesNoSixtyFifthChord)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    KWChordList64 full;
    // Beyond the 16 steps: kept in the bank, neither drawn nor hit.
    while (full.size() < full.capacity())
        full.push_back (chordAt (40, 1));
    // The list is at its capacity of 64 while the visible row is empty, so the click below lands
    // on a free cell and only the full list can prevent the addition.
    f.sequencer().humanChords.setValue (full, notifyOnly);
    f.playChord (chordAt (0, 0, 64));

    const auto depth = f.manager().undoManager.getIndex();
    GuiTestKit::click (f.human(), Fixture::cellCentre (f.human(), 5));

    const auto after = f.sequencer().humanChords.getValue();
    EXPECT_EQ (after.size(), 64u);
    EXPECT_EQ (spansOf (after), spansOf (full));
    EXPECT_EQ (f.manager().undoManager.getIndex(), depth) << "nothing stored, no undo step";
    EXPECT_EQ (f.human().getDragMode(), KWSequencerRow::noDrag);
}

TEST (KWSequencerRow, MovingAChordTwoStepsRightPastItsNeighbourSwapsThem)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    // The notes 60 and 72 are labels that let the test tell the two chords apart after they have
    // changed places.
    f.sequencer().humanChords.setValue ({ chordAt (0, 2, 60), chordAt (2, 2, 72) }, notifyOnly);
    auto& row = f.human();

    const auto from = Fixture::middleOf (row, 0, 2);
    ASSERT_EQ (row.hitChord (from).zone, KWSequencerRow::move);
    // 16 is the fixture's step count. With a row 1000 pixels wide a step is 62.5 pixels, so the
    // drag covers 125.
    const auto stepWidth = (float) row.getWidth() / 16.0f;
    GuiTestKit::drag (row, from, from + juce::Point<float> (2.0f * stepWidth, 0.0f));

    const auto after = f.sequencer().humanChords.getValue();
    ASSERT_EQ (after.size(), 2u);
    // The chords are recognised by their note and not by their index, so the test does not depend
    // on the order in which the row stores them.
    for (const auto& c : after)
    {
        const auto expected = c.note == 72 ? Span (0, 2) : Span (2, 2);
        EXPECT_EQ (Span (c.firstStep, c.steps), expected) << "the neighbour jumps to the other side: note " << (int) c.note;
    }
}

TEST (KWSequencerRow, MovingOntoANeighbourRemovesItOnRelease)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    // The neighbour covers steps 3 to 5. Moved by two, the first chord covers 2 and 3, so it
    // overlaps the neighbour without having passed it; the neighbour is then removed and not
    // swapped.
    f.sequencer().humanChords.setValue ({ chordAt (0, 2, 60), chordAt (3, 3, 72) }, notifyOnly);
    auto& row = f.human();

    const auto from = Fixture::middleOf (row, 0, 2);
    const auto stepWidth = (float) row.getWidth() / 16.0f;
    GuiTestKit::drag (row, from, from + juce::Point<float> (2.0f * stepWidth, 0.0f));

    const auto after = f.sequencer().humanChords.getValue();
    ASSERT_EQ (after.size(), 1u);
    EXPECT_EQ (after[0].note, 60);
    EXPECT_EQ (Span (after[0].firstStep, after[0].steps), Span (2, 2));
}

TEST (KWSequencerRow, AStretchEndsTrimmedOnRelease)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.sequencer().humanChords.setValue ({ chordAt (4, 2, 60), chordAt (7, 4, 72) }, notifyOnly);
    auto& row = f.human();
    auto& undo = f.manager().undoManager;

    const auto from = Fixture::rightEndOf (row, 4, 2);
    ASSERT_EQ (row.hitChord (from).zone, KWSequencerRow::stretchRight);
    const auto stepWidth = (float) row.getWidth() / 16.0f;
    // A drag delivers several mouse events that each may change the chord, so the index is read
    // beforehand to show that the whole gesture counts as one step.
    const auto depth = undo.getIndex();

    // 8.6 steps lies inside step 8, so the chord grows to cover 4 to 8, five steps. The neighbour
    // covered 7 to 10, loses 7 and 8, and is left with two steps from 9.
    GuiTestKit::drag (row, from, { 8.6f * stepWidth, from.y });

    const auto after = f.sequencer().humanChords.getValue();
    ASSERT_EQ (after.size(), 2u);
    for (const auto& c : after)
    {
        const auto expected = c.note == 72 ? Span (9, 2) : Span (4, 5);
        EXPECT_EQ (Span (c.firstStep, c.steps), expected) << "steps 4 to 8 stretched, the rest trimmed: note " << (int) c.note;
    }
    EXPECT_EQ (undo.getIndex(), (depth + 1) % KWUndoManager::numSteps) << "one undo step per gesture";
}

TEST (KWSequencerRow, StretchingKeepsAtLeastOneStepWithinTheSteps)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // The chord starts out on steps 4 and 5, and the edge that is not dragged stays put. Pulling
    // the left edge to 1.2 gives start 1 and length 5; pulling the right edge far beyond the row
    // stops at step 16, so the length is 16 - 4 = 12.
    const struct
    {
        const char* name;
        bool leftEdge;
        float toStep; // pointer position in steps of W / 16
        Span expected;
    } cases[] = {
        { "left edge out to step 1", true, 1.2f, { 1, 5 } },
        { "left edge past the end stops one step before it", true, 9.0f, { 5, 1 } },
        { "left edge past the start of the row", true, -3.0f, { 0, 6 } },
        { "right edge past the start stops one step after it", false, 1.0f, { 4, 1 } },
        { "right edge past the last step", false, 30.0f, { 4, 12 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        f.sequencer().humanChords.setValue ({ chordAt (4, 2) }, notifyOnly);
        auto& row = f.human();
        const auto r = row.getHitRectangle (4, 2);
        // The press lies two pixels inside the chosen edge, and the zone is asserted next, because
        // a press that hit the middle would move the chord instead of stretching it.
        const juce::Point<float> from (c.leftEdge ? r.getX() + 2.0f : r.getRight() - 2.0f, r.getCentreY());
        ASSERT_EQ (row.hitChord (from).zone, c.leftEdge ? KWSequencerRow::stretchLeft : KWSequencerRow::stretchRight);

        const auto stepWidth = (float) row.getWidth() / 16.0f;
        // The target may lie outside the row, at -3 or 30 steps, so the row has to limit positions
        // it receives during a drag.
        GuiTestKit::drag (row, from, { c.toStep * stepWidth, from.y });
        EXPECT_EQ (spansOf (f.sequencer().humanChords.getValue()), (std::vector<Span> { c.expected }));
    }
}

TEST (KWSequencerRow, DoubleClickOrRightClickDeletesAndARightClickOnAnEmptyCellAddsNothing)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.sequencer().zadurOzazid.setValue ({ chordAt (0, 4), chordAt (4, 4, 72) }, notifyOnly);
    // With a played chord at hand, a right click treated like a left click would add it to the
    // empty cell, so the check on the user's list below has something to catch.
    f.playChord (chordAt (0, 0));

    GuiTestKit::doubleClick (f.robot(), Fixture::middleOf (f.robot(), 0, 4));
    const auto robot = f.sequencer().zadurOzazid.getValue();
    ASSERT_EQ (robot.size(), 1u);
    EXPECT_EQ (robot[0].note, 72);
    EXPECT_NE (f.manager().dice.adapter.selector.getValue().kind, 2) << "the deleted chord is no longer a target";

    // Read after the double click, whose deletion may have moved the index, so that only the right
    // click is measured.
    const auto index = f.manager().undoManager.getIndex();
    GuiTestKit::rightClick (f.human(), Fixture::cellCentre (f.human(), 5));
    EXPECT_TRUE (f.sequencer().humanChords.getValue().empty());
    EXPECT_EQ (f.manager().undoManager.getIndex(), index) << "no undo step either";
}

TEST (KWSequencerRow, ANewGeneratedPatternFadesTheRobotRowIn)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    // The signal is emitted by hand, without a new pattern, so the fade is shown to depend on the
    // signal alone.
    f.manager().dice.sequenceGenerated.emit();
    // The start of the animation is awaited before the opacity is read, and its end is awaited in
    // the same way, so no fixed delay is assumed.
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&f]
                                        { return GuiTestKit::isAnimating (f.robot()); }));
    EXPECT_LT (f.robot().getAlpha(), 1.0f);
    EXPECT_EQ (f.human().getAlpha(), 1.0f) << "the user's row stays";
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&f]
                                        { return ! GuiTestKit::isAnimating (f.robot()); }));
    EXPECT_EQ (f.robot().getAlpha(), 1.0f);
}

TEST (KWSequencerRow, APatternReplacedDuringADragIsKeptWhole)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.sequencer().zadurOzazid.setValue ({ chordAt (0, 2), chordAt (2, 2) }, notifyOnly);
    auto& row = f.robot();
    const auto from = Fixture::middleOf (row, 0, 2);
    const auto stepWidth = (float) row.getWidth() / 16.0f;

    ASSERT_EQ (row.hitChord (from).zone, KWSequencerRow::move);
    // The replacement differs from the original in number, length and notes, so a leftover of the
    // drag would show in the comparison.
    const KWChordList64 fresh { chordAt (0, 4, 50), chordAt (4, 4, 52), chordAt (8, 4, 54) };

    // A new pattern arrives at the first drag event, as from the infinity loop.
    struct Replacer : juce::MouseListener
    {
        void mouseDrag (const juce::MouseEvent&) override
        {
            // exchange returns the old flag and clears it in one go, so the pattern is replaced at
            // the first drag event and the later ones leave it alone.
            if (std::exchange (pending, false))
                bank->setValue (pattern, notifyOnly);
        }

        KWSequencerModel::Value<KWChordList64>* bank = nullptr;
        KWChordList64 pattern;
        bool pending = true;
    } replacer;
    replacer.bank = &f.sequencer().zadurOzazid;
    replacer.pattern = fresh;
    // The second argument is false because events on the row itself are enough; its child
    // components are not needed.
    row.addMouseListener (&replacer, false);

    GuiTestKit::drag (row, from, from + juce::Point<float> (3.0f * stepWidth, 0.0f));
    // The listener is a local object, so it is taken off the row before it goes out of scope.
    row.removeMouseListener (&replacer);
    ASSERT_FALSE (replacer.pending);

    // The drag began on a chord that no longer exists. The row must not write its own altered copy
    // of the old list over the new one, however far the gesture goes on.
    EXPECT_EQ (spansOf (f.sequencer().zadurOzazid.getValue()), spansOf (fresh));
    EXPECT_EQ (f.sequencer().zadurOzazid.getValue()[0].note, 50);
}

TEST (KWSequencerRow, AClickSelectsThatStepAsTheAdaptersTarget)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.sequencer().zadurOzazid.setValue ({ chordAt (0, 4), chordAt (4, 4), chordAt (8, 4) }, notifyOnly);
    f.sequencer().humanChords.setValue ({ chordAt (2, 2) }, notifyOnly);
    auto& adapter = f.manager().dice.adapter;
    using Selector = KWChordConfigurationAdapter::Selector;

    GuiTestKit::click (f.robot(), Fixture::middleOf (f.robot(), 4, 4));
    // The three numbers are the kind, where 2 is a step, the list, 0 for the robot's and 1 for the
    // user's, and the index in that list. The click hit the second chord, so the index is 1.
    EXPECT_EQ (adapter.selector.getValue(), (Selector { 2, 0, 1 }));
    EXPECT_EQ (f.robot().getSelectedIndex(), 1);
    EXPECT_EQ (f.human().getSelectedIndex(), -1);

    GuiTestKit::click (f.human(), Fixture::middleOf (f.human(), 2, 2));
    EXPECT_EQ (adapter.selector.getValue(), (Selector { 2, 1, 0 }));
    EXPECT_EQ (f.robot().getSelectedIndex(), -1);
    EXPECT_EQ (f.human().getSelectedIndex(), 0);

    GuiTestKit::click (f.human(), Fixture::middleOf (f.human(), 2, 2));
    EXPECT_NE (adapter.selector.getValue().kind, 2) << "a click on the selected chord deselects it";

    // A chord is selected first so that there is something to deselect. Cell 14 is free, since the
    // robot's chords end at step 11.
    GuiTestKit::click (f.robot(), Fixture::middleOf (f.robot(), 8, 4));
    GuiTestKit::click (f.robot(), Fixture::cellCentre (f.robot(), 14));
    EXPECT_NE (adapter.selector.getValue().kind, 2) << "a click on an empty place deselects";

    GuiTestKit::click (f.robot(), Fixture::middleOf (f.robot(), 8, 4));
    // The chord on steps 8 to 11 is selected when the row shrinks to steps 0 to 7. The selection
    // goes, but the chord itself is neither deleted nor trimmed.
    f.sequencer().steps.setValue (8, notifyOnly);
    EXPECT_NE (adapter.selector.getValue().kind, 2) << "the selected chord no longer lies within the steps";
    EXPECT_EQ (f.sequencer().zadurOzazid.getValue().size(), 3u) << "it stays in the bank";
}

TEST (KWSequencerRow, StepPositionsOfARowNarrowerThanItsStepCountAreFinite)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // 64 steps share 20 pixels, so a step is narrower than a pixel and integer division of the
    // width would yield 0.
    Fixture f (64, 20, 100);
    auto& row = f.human();
    ASSERT_EQ (row.getWidth(), 20);

    EXPECT_EQ (row.stepUnder (5.0f), 16) << "a step is 20/64 of a pixel wide";
    EXPECT_EQ (row.stepPositionOf (10.0f), 32);
    // Positions are not limited to the row: -3 / 0.3125 is -9.6, which comes out as -10.
    EXPECT_EQ (row.stepPositionOf (-3.0f), -10);

    f.playChord (chordAt (0, 0));
    // No value is checked after this drag; it has to run through on a row whose steps are thinner
    // than a pixel.
    GuiTestKit::drag (row, { 5.0f, 9.0f }, { 15.0f, 9.0f });
    // At width 0 a step has no width either, so the conversion from pixels must avoid dividing by
    // it.
    row.setSize (0, row.getHeight());
    EXPECT_EQ (row.stepUnder (5.0f), 0) << "a row of no width puts every point at step 0";
    EXPECT_EQ (row.stepPositionOf (5.0f), 0);
}

TEST (KWSequencerRow, ASwitchedOffBankIgnoresTheMouse)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    // A chord is ready to be placed, so the list can stay empty only because the row is switched
    // off.
    f.playChord (chordAt (0, 0));
    f.sequencer().humanEnabled.setValue (false, notifyOnly);
    EXPECT_FALSE (f.human().isEnabled());

    GuiTestKit::click (f.grid->getHumanRow(), Fixture::cellCentre (f.human(), 5));
    EXPECT_TRUE (f.sequencer().humanChords.getValue().empty());
}

TEST (KWSequencerRow, ChordsOutsideTheActiveRangeAreDrawnDarker)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    // The range ends at step 7 inclusive, so the chord at 0 lies within it and the one at 10
    // outside.
    f.sequencer().activeRange.setValue ({ 0, 7 }, notifyOnly);
    f.sequencer().humanChords.setValue ({ chordAt (0, 2), chordAt (10, 2) }, notifyOnly);
    auto& row = f.human();

    const auto inside = row.getCellBounds (0).getCentre().toInt();
    const auto outside = row.getCellBounds (10).getCentre().toInt();
    const auto bright = GuiTestKit::colourAt (row, inside.x, inside.y);
    const auto dark = GuiTestKit::colourAt (row, outside.x, outside.y);
    EXPECT_EQ (bright, juce::Colour (KWSequencerSteps::humanColour));
    // The darker colour is the full one scaled by five sixths and cut to a whole number: 255 gives
    // 212.5, stored as 212.
    EXPECT_EQ (dark.getGreen(), (juce::uint8) (0xff * 0.8333333f));
    EXPECT_EQ (dark.getBlue(), (juce::uint8) (0xa8 * 0.8333333f));
}

TEST (KWSequencerSteps, PlayingStepGlowFollowsTheRenderersPlayingStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.sequencer().enabled.setValue (true, notifyOnly);
    BlockDriver driver (f.processor, 512);
    auto& renderer = f.manager().renderer;
    auto& grid = *f.grid;

    const auto glowAt = [&grid] (int k)
    {
        const auto cell = grid.getCellBounds (k);
        // The sample is taken near the bottom of the cell, at 95 percent of its height.
        return GuiTestKit::colourAt (grid, juce::roundToInt (cell.getCentreX()), juce::roundToInt (cell.getY() + 0.95f * cell.getHeight()));
    };

    // Two targets show that the light moves on with the playing step. The cells compared with
    // them, one before and three after, lie within the 16 steps for both.
    for (int target : { 2, 5 })
    {
        SCOPED_TRACE (target);
        // One call to the driver is made per poll, so the audio stops as soon as the renderer
        // reports the wanted step.
        ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                            {
                                                driver.run (1);
                                                return renderer.currentStep.getValue() == target; }));
        // No audio runs in this second wait. The renderer stays on its step while the message loop
        // gives the grid time to catch up.
        ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                            { return grid.getPlayingStep() == target; }));
        EXPECT_GT (glowAt (target).getBrightness(), 0.8f) << "the playing step is lit";
        EXPECT_LT (glowAt (target - 1).getBrightness(), 0.4f) << "the step before is not";
        EXPECT_LT (glowAt (target + 3).getBrightness(), 0.4f);
    }
}

TEST (KWSequencerRow, AChordDrawnWithTheMouseIsPlayedAtItsStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.playChord (chordAt (0, 0, 60));
    GuiTestKit::click (f.human(), Fixture::cellCentre (f.human(), 5));
    ASSERT_EQ (spansOf (f.sequencer().humanChords.getValue()), (std::vector<Span> { { 5, 1 } }));
    // The played chord is silenced before any audio runs, so the note-ons collected below come
    // from the chord stored in the row.
    f.manager().renderer.playedChord.setValue ({ false, chordAt (0, 0) }, notifyOnly);

    f.sequencer().enabled.setValue (true, notifyOnly);
    BlockDriver driver (f.processor, 512);
    driver.playHead.bpm = 120.0;
    const auto events = driver.run (120);

    // Sixteenth steps at 120 bpm: step 5 starts at 5 x 5512.5 samples.
    const auto stepLength = 44100.0 * 60.0 / 120.0 / 4.0;
    std::vector<juce::int64> onsets;
    for (const auto& e : events)
        if (e.message.isNoteOn())
            onsets.push_back (e.sample);

    // The list must not be empty, because its first element is read next.
    ASSERT_FALSE (onsets.empty()) << "the drawn chord sounds";
    // The expected onset is 5 x 5512.5 = 27562.5, which is not a whole sample, so a tolerance of
    // one sample is needed.
    EXPECT_NEAR ((double) onsets.front(), 5.0 * stepLength, 1.0);
    EXPECT_EQ (onsets.size() % 3, 0u) << "three voices each time it comes round";
    // The remainder after dividing by one pass of 16 steps, 88200 samples, is the position within
    // that pass, so the same check holds for an onset in any pass.
    for (auto s : onsets)
        EXPECT_NEAR (std::fmod ((double) s, 16.0 * stepLength), 5.0 * stepLength, 1.0) << "only at step 5 of each pass";
}

} // namespace KWSequencerStepsTests
