/*
 * Tests a two-thumb range slider by dragging, clicking and double clicking it in a host window and
 * reading back a text log of its listener calls. The expected numbers rest on two different
 * mappings: thumbs are drawn inset by half the slider's height, while the pointer is read across
 * the full width. A thumb therefore does not sit where the pointer would read its value, and the
 * expected results have to be worked out from the pointer's side. Drags keep the thumbs at least 6
 * apart, but setRange does not enforce that.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "panels/chord/KWChordEditorRangeSlider.h"
#include "tests/uikit/widgets/WidgetTestHost.h"

#include <string>
#include <vector>

namespace KWChordEditorRangeSliderTests
{
// Turns callbacks into text, so that one comparison covers their kind, order and the range at that
// moment. The log is held by reference, which lets several recorders share one and show who was
// called first; the name prefix tells them apart.
struct Recorder : KWChordEditorRangeSlider::Listener
{
    explicit Recorder (std::vector<std::string>& logToUse, std::string nameToUse = {})
        : log (logToUse), name (std::move (nameToUse)) {}

    void rangeSliderDragStarted (KWChordEditorRangeSlider* s) override { log.push_back (name + "started " + range (*s)); }
    void rangeSliderValuesChanged (KWChordEditorRangeSlider* s) override { log.push_back (name + "changed " + range (*s)); }
    void rangeSliderDoubleClicked (KWChordEditorRangeSlider*) override { log.push_back (name + "double"); }

    static std::string range (const KWChordEditorRangeSlider& s)
    {
        return std::to_string (s.getMinValue()) + ".." + std::to_string (s.getMaxValue());
    }

    std::vector<std::string>& log;
    std::string name;
};

/** A 148 × 20 slider: value v sits at x = 10 + v, so thumbs are easy to hit; the pointer reads
    round (x · 128 / 148).
*/
struct Fixture
{
    Fixture (int minValue, int maxValue)
    {
        slider.setRange (minValue, maxValue);
        slider.addListener (&recorder);
        host.show (slider, { 10, 10, 148, 20 });
    }

    static juce::Point<float> at (float x) { return { x, 10.0f }; }
    // Gives the centre of the thumb for v, not the point where the pointer reads v: value 60 lies
    // at x = 70, which reads as 61.
    static juce::Point<float> atValue (int v) { return { 10.0f + (float) v, 10.0f }; }

    std::string values() const { return Recorder::range (slider); }

    WidgetTestHost host { 170, 40 };
    KWChordEditorRangeSlider slider;
    // Declared before the recorder, which takes a reference to it and so needs it to be
    // constructed first.
    std::vector<std::string> log;
    Recorder recorder { log };
};

TEST (KWChordEditorRangeSlider, StartsAtTenAndOneHundredTenAndGeometryFollowsTheSize)
{
    KWChordEditorRangeSlider s;
    EXPECT_EQ (s.getMinValue(), 10);
    EXPECT_EQ (s.getMaxValue(), 110);

    s.setSize (148, 20);
    EXPECT_FLOAT_EQ (s.positionOf (0), 10.0f);
    EXPECT_FLOAT_EQ (s.positionOf (128), 138.0f);
    // Here x = 74, half the width, reads 64. At both ends the pointer reaches the full 0 to 128,
    // although the thumb centres only travel from 10 to 138.
    EXPECT_EQ (s.valueAt (74), 64);
    EXPECT_EQ (s.valueAt (148), 128);
}

TEST (KWChordEditorRangeSlider, ThumbDragsStopAtTheirLimitsAndPushTheOther)
{
    GUI_TEST_REQUIRE_DISPLAY();

    {
        Fixture f (10, 110);
        // Pixel 147 reads as 127, beyond the left thumb's limit of 128 - 6 = 122.
        GuiTestKit::drag (f.slider, Fixture::atValue (10), Fixture::at (147.0f));
        EXPECT_EQ (f.values(), "122..128") << "the left thumb stops at 122 and pushes the right to 128";
        ASSERT_FALSE (f.log.empty());
        EXPECT_EQ (f.log.front(), "started 10..110") << "reported before the first change";
    }
    {
        Fixture f (10, 110);
        GuiTestKit::drag (f.slider, Fixture::atValue (110), Fixture::at (0.0f));
        EXPECT_EQ (f.values(), "0..6") << "the right thumb stops at 6 and pushes the left to 0";
    }
}

TEST (KWChordEditorRangeSlider, WholeRangeDragKeepsItsWidthAtBothEnds)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f (60, 70);

    // Value 65 is 5 away from both thumbs, so the press takes the whole range. The pointer leaves
    // the slider at x = 200, and the range must stop at 128 without shrinking.
    GuiTestKit::drag (f.slider, Fixture::atValue (65), Fixture::at (200.0f));
    EXPECT_EQ (f.values(), "118..128");

    // The range is now 118 to 128, so its middle, where the next press must land, is 123.
    GuiTestKit::drag (f.slider, Fixture::atValue (123), Fixture::at (-60.0f));
    EXPECT_EQ (f.values(), "0..10");
}

TEST (KWChordEditorRangeSlider, PressGrabsTheNearerThumbAndAtEqualDistanceTheWholeRange)
{
    GUI_TEST_REQUIRE_DISPLAY();

    struct Case
    {
        const char* name;
        int pressValue; // x = 10 + pressValue
        const char* after; // after moving 4 pixels right (the pointer reads round (x · 128 / 148))
    };

    // Thumbs at 60 and 70: both within one slider height (20 pixels) of the presses.
    const Case cases[] = {
        { "nearer the left thumb", 62, "66..72" },
        { "nearer the right thumb", 68, "60..71" },
        { "equally far: whole range", 65, "63..73" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f (60, 70);
        const auto from = Fixture::atValue (c.pressValue);
        GuiTestKit::drag (f.slider, from, from + juce::Point<float> (4.0f, 0.0f), 1);
        EXPECT_EQ (f.values(), c.after);
    }
}

TEST (KWChordEditorRangeSlider, ClickWithoutMovementReportsNothing)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f (60, 70);

    // The press at x = 70 reads 61, so a slider that applied the press itself would move the left
    // thumb by one.
    GuiTestKit::click (f.slider, Fixture::atValue (60));
    GuiTestKit::click (f.slider, Fixture::atValue (65));
    EXPECT_TRUE (f.log.empty());
    EXPECT_EQ (f.values(), "60..70");
}

TEST (KWChordEditorRangeSlider, DoubleClickCountsOnlyStrictlyBetweenTheThumbCentres)
{
    GUI_TEST_REQUIRE_DISPLAY();

    struct Case
    {
        int value;
        bool heard;
    };

    // The thumb centres are at 60 and 90. Pressing exactly on one does not count, while one value
    // further in does.
    for (const auto c : { Case { 59, false }, Case { 60, false }, Case { 61, true }, Case { 75, true }, Case { 89, true }, Case { 90, false }, Case { 95, false } })
    {
        SCOPED_TRACE (c.value);
        Fixture f (60, 90);
        GuiTestKit::doubleClick (f.slider, Fixture::atValue (c.value));
        const auto doubles = std::count (f.log.begin(), f.log.end(), "double");
        EXPECT_EQ (doubles, c.heard ? 1 : 0);
        EXPECT_EQ (f.values(), "60..90") << "a double click moves nothing by itself";
    }
}

TEST (KWChordEditorRangeSlider, ListenersHearTheLatestFirstAndAreAddedOnce)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f (60, 90);
    Recorder second (f.log, "second ");
    f.slider.addListener (&second);
    f.slider.addListener (&second);
    // A null listener has to be ignored, or the next notification would call through it.
    f.slider.addListener (nullptr);

    GuiTestKit::doubleClick (f.slider, Fixture::atValue (75));
    // Comparing the whole log also shows that a double click reports no drag start and no change.
    EXPECT_EQ (f.log, (std::vector<std::string> { "second double", "double" }));
}

TEST (KWChordEditorRangeSlider, SetRangeIsSilent)
{
    KWChordEditorRangeSlider s;
    std::vector<std::string> log;
    Recorder r (log);
    s.addListener (&r);
    // A gap of 1 is narrower than a drag would allow, which shows that setRange does not apply the
    // drag limits.
    s.setRange (3, 4);
    EXPECT_EQ (Recorder::range (s), "3..4") << "stored as given";
    EXPECT_TRUE (log.empty());
}

} // namespace KWChordEditorRangeSliderTests
