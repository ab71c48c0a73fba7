/*
 * Runs the velocity, timing and sync timing editors through shared tests, since all three derive
 * from KWVoiceGroupEditor. What differs comes from getFamily(): pointers to the model members for
 * values, lock and range, the mask shape, and whether the family is synced. Fixture joins a
 * processor, a host window and one editor; mouse input goes through the sliders and the adapter
 * into the dice settings or a sequencer chord, and the tests read the result there. Rows run from
 * voice 5 at the top to voice 1 at the bottom, and synced sliders show 12 minus the stored value.
 * The conversion between stored ranges and thumb positions is also tested alone, without a window.
 */
#include <gtest/gtest.h>

#include "core/KWTheoryTables.h"
#include "helpers/BlockDriver.h"
#include "helpers/GuiTestKit.h"
#include "panels/chord/KWSyncTimingEditor.h"
#include "panels/chord/KWTimingEditor.h"
#include "panels/chord/KWVelocityEditor.h"
#include "processor/KWProcessor.h"
#include "tests/uikit/widgets/WidgetTestHost.h"
#include "uikit/KWLayout.h"

#include <functional>
#include <memory>
#include <set>

namespace KWVoiceGroupEditorTests
{
using KWWriteFlags::notifyOnly;
using VoiceValues = KWVoiceGroupEditor::VoiceValues;
using Factory = std::function<std::unique_ptr<KWVoiceGroupEditor> (KWDiceModel&)>;

// Pairs a factory with the name that failure traces print, so one loop can build and test each
// editor through the base class.
struct Kind
{
    const char* name;
    Factory make;
};

// The order matters: tests pick velocity as 0, timing as 1 and sync as 2, and some treat kind 2 as
// the synced one.
const Kind kinds[] = {
    { "velocity", [] (KWDiceModel& d)
      { return std::unique_ptr<KWVoiceGroupEditor> (new KWVelocityEditor (d)); } },
    { "timing", [] (KWDiceModel& d)
      { return std::unique_ptr<KWVoiceGroupEditor> (new KWTimingEditor (d)); } },
    { "sync", [] (KWDiceModel& d)
      { return std::unique_ptr<KWVoiceGroupEditor> (new KWSyncTimingEditor (d)); } },
};

// Searches the table for the first chord type with n notes and returns its index, or -1 if there
// is none. ThreeNoteChordMasksTheTopRowsAndADisabledVoiceItsRow asserts that types with 3 and 5
// notes exist.
int firstChordTypeWithNotes (int n)
{
    for (size_t i = 0; i < chordTypeTable.size(); ++i)
        if (chordTypeTable[i].noteCount == n)
            return (int) i;
    return -1;
}

/** An editor at the size the chord editor gives it in a 1024 × 768 window, on its own window. */
struct Fixture
{
    explicit Fixture (const Factory& make, int width = 329, int height = 192)
        : host (width, height)
    {
        showEditor (make);
    }

    /** Deletes the editor and builds a new one on the same model, as reopening the window does. */
    void showEditor (const Factory& make)
    {
        // Destroys the old editor before the factory runs, so two editors are never attached to
        // the same model at once.
        editor.reset();
        editor = make (dice());
        host.show (*editor, { 0, 0, host.getWidth(), host.getHeight() });
    }

    KWDiceModel& dice() { return processor.manager.dice; }
    KWChordConfigurationAdapter& adapter() { return dice().adapter; }
    KWUndoManager& undo() { return processor.manager.undoManager; }
    // Rows count from the top, 0 to 4, so voice v (1 to 5) is found in row 5 - v.
    juce::Slider& row (int r) { return *editor->getVoiceSlider (r); }
    bool masked (int r) { return editor->getVoiceMask (r)->isVisible(); }

    /** A point on row r's slider at the proportion p of its length. */
    juce::Point<float> along (int r, float p)
    {
        const auto& s = row (r);
        return { (float) s.getWidth() * p, (float) s.getHeight() * 0.5f };
    }

    juce::Point<float> thumb (int value)
    {
        // The slider itself converts the value to an x position, so the point is on the thumb
        // whatever margins the slider has.
        auto& rs = editor->getRangeSlider();
        return { rs.positionOf (value), (float) rs.getHeight() * 0.5f };
    }

    // The order of these members matters: they are destroyed in reverse, so the editor goes first,
    // then its host, and last the processor that owns the model the editor works on.
    KWProcessor processor;
    WidgetTestHost host;
    std::unique_ptr<KWVoiceGroupEditor> editor;
};

// Lists the masks from the top row down, so the first element belongs to voice 5.
std::vector<bool> masks (Fixture& f)
{
    std::vector<bool> m;
    for (int r = 0; r < 5; ++r)
        m.push_back (f.masked (r));
    return m;
}

TEST (KWVoiceGroupEditor, ThreeNoteChordMasksTheTopRowsAndADisabledVoiceItsRow)
{
    GUI_TEST_REQUIRE_DISPLAY();
    const auto threeNotes = firstChordTypeWithNotes (3);
    const auto fiveNotes = firstChordTypeWithNotes (5);
    ASSERT_GE (threeNotes, 0);
    ASSERT_GE (fiveNotes, 0);

    for (const auto& k : kinds)
    {
        SCOPED_TRACE (k.name);
        Fixture f (k.make);

        // Starts with five notes, where no row is masked, so the masks seen afterwards come from
        // the change of chord.
        f.adapter().chord.setValue (fiveNotes, notifyOnly);
        EXPECT_EQ (masks (f), std::vector<bool> (5, false));

        f.adapter().chord.setValue (threeNotes, notifyOnly);
        EXPECT_EQ (masks (f), (std::vector<bool> { true, true, false, false, false })) << "voices 5 and 4 sit at the top";
        EXPECT_EQ (f.dice().chord.getValue(), threeNotes) << "the dice settings are the target";

        auto inversions = f.adapter().inversions.getValue();
        // Index 1 is voice 2, which sits in row 4 - 1 = 3, the fourth entry of the expected masks.
        inversions[1].first = false;
        f.adapter().inversions.setValue (inversions, notifyOnly);
        EXPECT_EQ (masks (f), (std::vector<bool> { true, true, false, true, false })) << "voice 2 off masks its row";

        inversions[1].first = true;
        f.adapter().inversions.setValue (inversions, notifyOnly);
        EXPECT_EQ (masks (f), (std::vector<bool> { true, true, false, false, false }));

        // A mask covers its row and takes its clicks.
        const auto before = (f.adapter().*(f.editor->getFamily().values)).getValue();
        // The click goes to the slider's row while its mask is visible; the stored values must be
        // the same afterwards.
        GuiTestKit::click (f.row (0), f.along (0, 0.9f));
        EXPECT_EQ ((f.adapter().*(f.editor->getFamily().values)).getValue(), before);
        EXPECT_TRUE (f.editor->getVoiceMask (0)->getBounds().contains (f.row (0).getBounds()));
    }
}

TEST (KWVoiceGroupEditor, MasksCoverTheirRowsAsEachFamilyDraws)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto& k : kinds)
    {
        SCOPED_TRACE (k.name);
        Fixture f (k.make, 342, 192);
        // The family record supplies the mask shape, the synced flag and the range slider's
        // proportions, so the expected layout follows the editor being tested.
        const auto& family = f.editor->getFamily();

        for (int r = 0; r < 5; ++r)
        {
            const auto s = f.row (r).getBounds();
            const auto m = f.editor->getVoiceMask (r)->getBounds();

            switch (family.maskShape)
            {
                case KWVoiceGroupEditor::MaskShape::sliderGrownByOne:
                    EXPECT_EQ (m, s.expanded (1));
                    break;
                case KWVoiceGroupEditor::MaskShape::slider:
                    EXPECT_EQ (m, s);
                    break;
                case KWVoiceGroupEditor::MaskShape::sliderToRightEdge:
                    // Uses the full editor width of 342, not the narrowed width that the rows of a
                    // synced family are laid out in.
                    EXPECT_EQ (m, s.withRight (342));
                    break;
            }

            if (r > 0)
            {
                EXPECT_GT (s.getY(), f.row (r - 1).getBottom()) << "rows top to bottom with space between";
            }
        }

        // The rows fill (0.17, 0.33, 0.785, 0.6) of the (narrowed) area, each 8 % high.
        const auto aw = family.synced ? juce::roundToInt (342.0f - 0.045f * 342.0f) : 342;
        // The block runs from 33 % to 93 % of the height, here about 63 to 179 pixels. Five rows
        // of 8 % take 40 of its 60 %, which leaves 20 % for the four gaps.
        EXPECT_NEAR (f.row (0).getY(), 0.33f * 192.0f, 1.0f);
        EXPECT_NEAR (f.row (4).getBottom(), 0.93f * 192.0f, 1.0f);
        EXPECT_NEAR (f.row (2).getHeight(), 0.08f * 192.0f, 1.0f);
        // A synced family loses 4.5 % of the width first: 342 - 15.39 rounds to 327, so its rows
        // start near x = 55.6 instead of 58.1.
        EXPECT_NEAR (f.row (2).getX(), 0.17f * (float) aw, 1.0f);
        EXPECT_NEAR (f.row (2).getWidth(), 0.785f * (float) aw, 1.0f);

        const auto& b = family.rangeSliderBounds;
        EXPECT_EQ (f.editor->getRangeSlider().getBounds(), KWLayout::proportional ({ 0, 0, aw, 192 }, b[0], b[1], b[2], b[3]));
    }
}

TEST (KWVoiceGroupEditor, RowsShowTheVoicesFromTheTopDown)
{
    GUI_TEST_REQUIRE_DISPLAY();
    {
        Fixture f (kinds[0].make);
        // The values are stored from voice 1 up, so the last one, 50, appears in the top row.
        f.adapter().velocities.setValue (VoiceValues { { 10, 20, 30, 40, 50 } }, notifyOnly);
        EXPECT_EQ (f.row (0).getValue(), 50.0) << "voice 5 on top";
        EXPECT_EQ (f.row (4).getValue(), 10.0);
        EXPECT_EQ (f.row (0).getMaximum(), 127.0);
    }
    {
        Fixture f (kinds[2].make);
        // Synced sliders show 12 minus the stored value: voice 1 stores 12 and shows 0, voice 2
        // stores 0 and shows 12, and voice 5 stores 3 and shows 9.
        f.adapter().syncTimings.setValue (VoiceValues { { 12, 0, 5, 11, 3 } }, notifyOnly);
        EXPECT_EQ (f.row (4).getValue(), 0.0) << "no delay: the slider at its start";
        EXPECT_EQ (f.row (3).getValue(), 12.0) << "\"1/1\": the slider at its end";
        EXPECT_EQ (f.row (0).getValue(), 9.0);
        EXPECT_EQ (f.row (0).getMaximum(), 12.0);
    }
}

TEST (KWVoiceGroupEditor, SliderDragIsOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto& k : kinds)
    {
        SCOPED_TRACE (k.name);
        Fixture f (k.make);
        auto& values = f.adapter().*(f.editor->getFamily().values);
        const auto before = values.getValue();
        // Empties the history, so that canUndo() being false after one undo proves that the drag
        // added exactly one step.
        f.undo().clear();

        GuiTestKit::drag (f.row (4), f.along (4, 0.2f), f.along (4, 0.7f));
        const auto after = values.getValue();
        EXPECT_NE (after[0], before[0]) << "voice 1 (the bottom row) changed";
        EXPECT_EQ (after[4], before[4]);
        // The slider has to agree with the model in its own direction; a synced value of 4, for
        // instance, is shown as 8.
        EXPECT_EQ (f.row (4).getValue(), (double) (f.editor->getFamily().synced ? 12 - after[0] : after[0]));

        // The model has its old values as soon as undo returns, while the slider gets them through
        // the message loop and is awaited.
        f.undo().undo();
        EXPECT_EQ (values.getValue(), before) << "one undo restores the values from before the press";
        EXPECT_FALSE (f.undo().canUndo()) << "the drag made one step";
        EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                            { return f.row (4).getValue() == (double) (f.editor->getFamily().synced ? 12 - before[0] : before[0]); }));
    }
}

TEST (KWVoiceGroupEditor, PressWhileTheSequencersChordIsEditedMovesToTheSoundingStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f (kinds[0].make);
    auto& seq = f.processor.manager.sequencer;
    auto& renderer = f.processor.manager.renderer;

    KWChordList64 pattern;
    // Two chords of four steps each: the first covers steps 0 to 3, the second 4 to 7.
    for (int i = 0; i < 2; ++i)
    {
        KWChord c;
        c.firstStep = (std::uint8_t) (4 * i);
        c.steps = 4;
        // Both chords start with the same low velocity, so whichever one receives the edit stands
        // out.
        c.velocities = { { 40, 40, 40, 40, 40 } };
        c.chord = (std::uint8_t) firstChordTypeWithNotes (5);
        for (auto& v : c.inversions)
            v.enabled = 1; // no masks over the rows
        pattern.push_back (c);
    }
    seq.zadurOzazid.setValue (pattern, notifyOnly);

    // The sequencer plays step 5, inside the second chord.
    renderer.sequencerChord.setValue ({ true, pattern[1] }, notifyOnly);
    // Step 5 lies in 4 to 7, so the playing index is 1, the second chord's position in the
    // pattern. The asserts below make sure that this holds before the drag.
    renderer.currentStep.setValue (5, notifyOnly);
    renderer.sequencerRunning.setValue (true, notifyOnly);
    // Selects the chord the sequencer is playing, seen as selection kind 1. The press has to turn
    // that into kind 2, a fixed entry given by list and index.
    f.adapter().selectSequencerChord();
    ASSERT_EQ (f.adapter().getSelectionKind(), 1);
    ASSERT_TRUE (renderer.sequencerRunning.getValue());
    ASSERT_EQ (renderer.getPlayingStepIndex(), 1);

    const auto diceBefore = f.dice().velocities.getValue();
    // Ends at nine tenths of the row, far above the stored 40 on a scale up to 127.
    GuiTestKit::drag (f.row (4), f.along (4, 0.5f), f.along (4, 0.9f));

    EXPECT_EQ (f.adapter().getSelectionKind(), 2);
    EXPECT_EQ (f.adapter().selector.getValue().list, 0);
    EXPECT_EQ (f.adapter().selector.getValue().index, 1);
    const auto stored = seq.zadurOzazid.getValue();
    EXPECT_GT (stored[1].velocities[0], 40) << "the edit landed on the sounding step";
    EXPECT_EQ (stored[0].velocities[0], 40);
    // The dice settings stay as they were, so the edit went to the selected sequencer chord alone.
    EXPECT_EQ (f.dice().velocities.getValue(), diceBefore);
}

TEST (KWVoiceGroupEditor, DoubleClickStoresTheFamilysRangeAsOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();

    struct Case
    {
        int kind;
        juce::Range<int> initial;
        juce::Range<int> afterDoubleClick;
    };

    // Each initial range differs from the expected one, so an ignored double-click cannot pass.
    for (const auto c : { Case { 0, { 40, 60 }, { 20, 100 } }, Case { 1, { 40, 60 }, { 0, 100 } }, Case { 2, { 3, 12 }, { 0, 9 } } })
    {
        SCOPED_TRACE (kinds[c.kind].name);
        Fixture f (kinds[c.kind].make);
        auto& range = f.dice().*(f.editor->getFamily().range);
        range.setValue (c.initial, notifyOnly);
        const auto before = range.getValue();
        f.undo().clear();

        auto& rs = f.editor->getRangeSlider();
        // Aims halfway between the two thumbs, so that the double-click lands on the span and not
        // on a thumb.
        const auto middle = (rs.positionOf (rs.getMinValue()) + rs.positionOf (rs.getMaxValue())) / 2.0f;
        GuiTestKit::doubleClick (rs, { middle, (float) rs.getHeight() / 2.0f });
        EXPECT_EQ (range.getValue(), c.afterDoubleClick);

        // The expected thumbs come from the same conversion the editor uses: 20..100 gives 20 and
        // 101, and the synced 0..9 gives 32 and 128.
        const auto thumbs = KWVoiceGroupEditor::thumbsForRange (c.afterDoubleClick, c.kind == 2);
        EXPECT_EQ (rs.getMinValue(), thumbs.first) << "the binding moved the thumbs";
        EXPECT_EQ (rs.getMaxValue(), thumbs.second);

        f.undo().undo();
        EXPECT_EQ (range.getValue(), before);
        // With the history cleared before, this shows that the presses of a double-click left no
        // steps of their own.
        EXPECT_FALSE (f.undo().canUndo());
    }
}

TEST (KWVoiceGroupEditor, RangeDragIsOneUndoStepAndStoresSilently)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f (kinds[0].make);
    auto& range = f.dice().velocityRange;
    // The undo below returns to 20..100, the range the model starts with, so nothing has to be set
    // first.
    f.undo().clear();

    int notified = 0;
    struct Counter : KWListener
    {
    } counter;
    // Counts the notifications of the stored range. The drag has to write the value without
    // raising this count.
    range.connect (&counter, [&notified]
                   { ++notified; });

    // Drags the left thumb from 20 to about 50. The start has to follow, while the end stays at
    // 100.
    GuiTestKit::drag (f.editor->getRangeSlider(), f.thumb (20), f.thumb (50));
    EXPECT_GT (range.getValue().getStart(), 40);
    EXPECT_EQ (range.getValue().getEnd(), 100);
    EXPECT_EQ (notified, 0) << "no notification while the thumbs move";

    f.undo().undo();
    EXPECT_EQ (range.getValue(), juce::Range<int> (20, 100));
    EXPECT_FALSE (f.undo().canUndo());
    EXPECT_EQ (f.editor->getRangeSlider().getMinValue(), 20) << "the undo notifies and the thumbs follow";
    // Disconnects before the counter and the captured variable go out of scope.
    counter.unbindAll();
}

TEST (KWVoiceGroupEditor, ReShownRangeNeverDriftsOverTenReShows)
{
    GUI_TEST_REQUIRE_DISPLAY();

    struct Case
    {
        int kind;
        juce::Range<int> initial;
    };

    for (const auto c : { Case { 0, { 20, 100 } }, Case { 1, { 0, 100 } }, Case { 2, { 3, 12 } }, Case { 2, { 0, 9 } } })
    {
        SCOPED_TRACE (kinds[c.kind].name);
        Fixture f (kinds[c.kind].make);
        auto& range = f.dice().*(f.editor->getFamily().range);
        range.setValue (c.initial, notifyOnly);
        const auto synced = c.kind == 2;

        for (int i = 0; i < 10; ++i)
        {
            SCOPED_TRACE (i);
            // Each new editor works out its thumbs from the stored range again. If that conversion
            // and its inverse disagreed by even one, the error would add up over the rounds.
            f.showEditor (kinds[c.kind].make);
            auto& rs = f.editor->getRangeSlider();
            const auto before = range.getValue();

            // A small drag of the left thumb leaves the end that the right thumb sets alone, and
            // one of the right thumb the end that the left thumb sets.
            const auto left = f.thumb (rs.getMinValue());
            GuiTestKit::drag (rs, left, left + juce::Point<float> (3.0f, 0.0f), 2);
            // The synced scale runs backwards, so its left thumb sets the end of the range and the
            // start must hold still; in the other families it is the end that must.
            EXPECT_EQ (synced ? range.getValue().getStart() : range.getValue().getEnd(),
                       synced ? before.getStart() : before.getEnd());

            // Rebuilt between the two drags as well, so the right thumb also starts from a
            // position derived from the stored range.
            f.showEditor (kinds[c.kind].make);
            auto& rs2 = f.editor->getRangeSlider();
            const auto middle = range.getValue();
            const auto right = f.thumb (rs2.getMaxValue());
            GuiTestKit::drag (rs2, right, right - juce::Point<float> (2.0f, 0.0f), 2);
            EXPECT_EQ (synced ? range.getValue().getEnd() : range.getValue().getStart(),
                       synced ? middle.getEnd() : middle.getStart());
        }

        f.showEditor (kinds[c.kind].make);
        const auto shown = range.getValue();
        const auto& rs = f.editor->getRangeSlider();
        // As a last check, the thumbs of a fresh editor that nobody dragged must convert back to
        // exactly the stored range.
        EXPECT_EQ (KWVoiceGroupEditor::rangeForThumbs (rs.getMinValue(), rs.getMaxValue(), synced), shown);
    }
}

TEST (KWVoiceGroupEditor, ShownRangesMapBackToThemselves)
{
    // Velocity and timing: every range a drag can store.
    for (int start = 0; start <= 122; ++start)
        for (int end = start + 5; end <= 127; ++end)
        {
            const auto t = KWVoiceGroupEditor::thumbsForRange ({ start, end }, false);
            ASSERT_EQ (t.second, end + 1) << "the right thumb shows the stored end plus one";
            ASSERT_EQ (KWVoiceGroupEditor::rangeForThumbs (t.first, t.second, false), juce::Range<int> (start, end));
        }

    // Sync timings: every range some pair of thumbs can store.
    std::set<std::pair<int, int>> storable;
    // Goes through all thumb pairs at least 6 apart. Many of them give the same coarse sync range,
    // and the set keeps each range once.
    for (int mn = 0; mn <= 122; ++mn)
        for (int mx = mn + 6; mx <= 128; ++mx)
        {
            const auto r = KWVoiceGroupEditor::rangeForThumbs (mn, mx, true);
            storable.insert ({ r.getStart(), r.getEnd() });
        }

    // Makes sure the loop below has enough to test; a conversion that collapsed to a few ranges
    // would otherwise pass easily.
    EXPECT_GT (storable.size(), 60u);
    for (const auto& s : storable)
    {
        const juce::Range<int> r (s.first, s.second);
        const auto t = KWVoiceGroupEditor::thumbsForRange (r, true);
        // Only the range has to survive the round trip. The thumbs may differ from the pair that
        // first produced it, since several pairs share one range.
        EXPECT_EQ (KWVoiceGroupEditor::rangeForThumbs (t.first, t.second, true), r) << s.first << ".." << s.second;
        EXPECT_GE (t.second - t.first, 6);
    }
}

TEST (KWVoiceGroupEditor, SyncThumbPositions)
{
    struct Case
    {
        juce::Range<int> stored;
        int minThumb, maxThumb;
    };

    // Because the scale is reversed, the stored end places the left thumb and the stored start the
    // right one. An end of 12 puts the left thumb at 0, and a start of 0 puts the right thumb near
    // 128. An empty range would put both in one place, so they are held 6 apart: 0 and 6, or 121
    // and 127.
    const Case cases[] = {
        { { 12, 12 }, 0, 6 }, // nothing between: the thumbs pushed apart
        { { 3, 12 }, 0, 97 }, // the default
        { { 0, 9 }, 32, 128 }, // the double-click range: the nearest thumbs that store it again
        { { 0, 0 }, 121, 127 }, // not storable by a drag: shown as the nearest pair
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stored.getStart()) + ".." + juce::String (c.stored.getEnd()));
        const auto t = KWVoiceGroupEditor::thumbsForRange (c.stored, true);
        EXPECT_EQ (t.first, c.minThumb);
        EXPECT_EQ (t.second, c.maxThumb);
    }

    // juce::Range raises an end below its start to the start, so this arrives as the empty range
    // 500..500, far beyond the scale's end at 128.
    const auto v = KWVoiceGroupEditor::thumbsForRange ({ 500, -3 }, false);
    EXPECT_TRUE (v.first >= 0 && v.first <= 128 && v.second >= 0 && v.second <= 128) << "bad input stays on the scale";
}

TEST (KWVoiceGroupEditor, InfinityOffHandsTheDiceValuesToTheGeneratedChords)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f (kinds[0].make);
    auto& seq = f.processor.manager.sequencer;

    KWChordList64 pattern (2);
    pattern[0].velocities = { { 1, 1, 1, 1, 1 } };
    pattern[1].velocities = { { 1, 1, 1, 1, 1 } };
    // This chord has its own infinity flag set, which has to exempt it from the copy that the
    // second click makes.
    pattern[1].velocitiesInfinity = 1;
    seq.zadurOzazid.setValue (pattern, notifyOnly);
    // Five different values, none of them 1, so a copied voice can be told from an untouched one.
    f.dice().velocities.setValue (VoiceValues { { 90, 91, 92, 93, 94 } }, notifyOnly);

    auto& infinity = f.editor->getInfinityButton();
    GuiTestKit::click (infinity);
    EXPECT_TRUE (f.dice().velocitiesInfinity.getValue());
    EXPECT_EQ (seq.zadurOzazid.getValue()[0].velocities[0], 1) << "switching on copies nothing";

    // Switching infinity off copies the dice velocities into the first chord, whose voice 5
    // becomes 94; the second chord still holds 1.
    GuiTestKit::click (infinity);
    EXPECT_FALSE (f.dice().velocitiesInfinity.getValue());
    EXPECT_EQ (seq.zadurOzazid.getValue()[0].velocities[4], 94);
    EXPECT_EQ (seq.zadurOzazid.getValue()[1].velocities[4], 1) << "a chord that re-rolls its own keeps them";

    // One undo has to switch the flag on again. The button is awaited because it follows through
    // the message loop.
    f.undo().undo();
    EXPECT_TRUE (f.dice().velocitiesInfinity.getValue());
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return infinity.getToggleState(); }));
}

TEST (KWVoiceGroupEditor, LockDiceAndResetActOnTheFamilysGroup)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto& k : kinds)
    {
        SCOPED_TRACE (k.name);
        Fixture f (k.make);
        const auto& family = f.editor->getFamily();
        // The family holds pointers to members, so the same lines reach the velocities, timings or
        // sync timings of this adapter.
        auto& values = f.adapter().*(family.values);
        auto& lock = f.adapter().*(family.lock);

        GuiTestKit::click (f.editor->getLockButton());
        EXPECT_TRUE (lock.getValue());
        f.undo().undo();
        EXPECT_FALSE (lock.getValue());
        // Read without pumping messages, so the button has to follow this undo at once.
        EXPECT_FALSE (f.editor->getLockButton().getToggleState());

        auto& range = f.dice().*(family.range);
        // The narrow range makes a roll that ignored it likely to show. Both ends are allowed, so
        // a synced roll may give 5, 6, 7 or 8.
        range.setValue (family.synced ? juce::Range<int> (5, 8) : juce::Range<int> (60, 70), notifyOnly);
        GuiTestKit::click (f.editor->getDiceButton());
        for (const auto v : values.getValue())
        {
            EXPECT_GE (v, family.synced ? 5 : 60);
            EXPECT_LE (v, family.synced ? 8 : 70);
        }

        GuiTestKit::click (f.editor->getResetButton());
        // Neither velocity nor timing is synced, so the member pointer tells them apart. Velocity
        // resets to 100, timing to 0, and sync to 12, which the reversed slider shows as 0.
        const auto reset = family.synced ? 12 : (family.values == &KWChordConfigurationAdapter::velocities ? 100 : 0);
        EXPECT_EQ (values.getValue(), (VoiceValues { { reset, reset, reset, reset, reset } }));
    }
}

TEST (KWVoiceGroupEditor, AVelocityEditIsHeardOnTheNextNote)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f (kinds[0].make);
    f.dice().chordMode.setValue (KWChordMode::time, notifyOnly);
    // Clears the timings so that no delay can push a note of the chord beyond the blocks collected
    // below.
    f.dice().timings.setValue ({}, notifyOnly);
    f.adapter().chord.setValue (firstChordTypeWithNotes (3), notifyOnly);

    // Row 4 is voice 1, whose note is looked up below as the lowest one.
    GuiTestKit::drag (f.row (4), f.along (4, 0.5f), f.along (4, 0.3f));
    const auto edited = f.dice().velocities.getValue()[0];
    // The incoming note also has velocity 100, so the edited value must differ; otherwise the last
    // check could pass on the velocity that was played.
    ASSERT_NE (edited, 100);

    BlockDriver driver (f.processor, 512);
    driver.run (1);
    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // The note-on goes in at the first sample of this block. Two more blocks are added to its
    // output, so notes sent slightly later are counted too.
    auto out = driver.process (in);
    const auto more = driver.run (2);
    out.insert (out.end(), more.begin(), more.end());

    // MIDI notes end at 127, so 128 is above all of them and the first note-on always replaces it.
    int lowest = 128, velocityOfLowest = -1, count = 0;
    for (const auto& e : out)
        if (e.message.isNoteOn())
        {
            ++count;
            if (e.message.getNoteNumber() < lowest)
            {
                lowest = e.message.getNoteNumber();
                velocityOfLowest = e.message.getVelocity();
            }
        }

    EXPECT_EQ (count, 3) << "a three-note chord";
    EXPECT_EQ (velocityOfLowest, edited) << "voice 1 sounds with the edited velocity";
}

} // namespace KWVoiceGroupEditorTests
