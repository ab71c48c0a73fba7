/*
 * Checks a two-thumb slider over the steps 0 to 15, drawn as an accent pill on a track. The layout
 * test fixes the indents. The pill test works out the expected start and end from the thumb
 * positions, compares them with rangeSpan, then renders the slider and samples pixels on either
 * side of those ends.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWStepRangeSliderLAF.h"
#include "uikit/lookandfeel/LookAndFeelProbes.h"

namespace KWStepRangeSliderLAFTests
{
using namespace LookAndFeelProbes;

struct StepRange
{
    // Declared before the slider so that it is destroyed after it.
    KWStepRangeSliderLAF laf;
    juce::Slider slider { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };

    StepRange (int w, int h)
    {
        slider.setLookAndFeel (&laf);
        slider.setRange (0.0, 15.0, 1.0);
        slider.setBounds (0, 0, w, h);
    }

    ~StepRange() { slider.setLookAndFeel (nullptr); }

    void set (double minValue, double maxValue)
    {
        slider.setMinAndMaxValues (minValue, maxValue, juce::dontSendNotification);
    }

    // The position is in pixels along the slider and depends on the layout the look returns, so
    // the size must be set first.
    float positionOf (double value) { return (float) slider.getPositionOfValue (value); }
};

const juce::Colour track { KWStepRangeSliderLAF::trackColour };

TEST (KWStepRangeSliderLAF, LayoutIndentsByA120thOfTheWidth)
{
    StepRange r (240, 20);
    EXPECT_EQ (r.laf.getSliderLayout (r.slider).sliderBounds, juce::Rectangle<int> (2, 0, 236, 20));
    EXPECT_TRUE (r.laf.getSliderLayout (r.slider).textBoxBounds.isEmpty());

    StepRange wide (1000, 25);
    // The indent is 1000 / 120 = 8.33, which gives x 8. The width is 1000 - 16.67 = 983.33, cut to
    // 983, so it is not simply 1000 - 2 * 8.
    EXPECT_EQ (wide.laf.getSliderLayout (wide.slider).sliderBounds, juce::Rectangle<int> (8, 0, 983, 25));
}

TEST (KWStepRangeSliderLAF, PillSpansTheRangeAndReachesTheEndsItTouches)
{
    GUI_TEST_REQUIRE_DISPLAY();

    const auto w = 240.0f;
    const auto h = 20.0f;

    const struct
    {
        const char* name;
        double minValue, maxValue;
    } cases[] = {
        { "the whole range", 0.0, 15.0 },
        { "from the start", 0.0, 6.0 },
        { "to the end", 4.0, 15.0 },
        { "inside", 3.0, 9.0 },
        { "one step: a disc at the minimum thumb", 5.0, 5.0 },
        { "one step at the range maximum: a disc at the right end", 15.0, 15.0 },
        { "one step at zero", 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StepRange r (240, 20);
        r.set (c.minValue, c.maxValue);
        // Stops the case if the slider adjusted the values, because the expected span is computed
        // from the table.
        ASSERT_EQ (r.slider.getMinValue(), c.minValue);
        ASSERT_EQ (r.slider.getMaxValue(), c.maxValue);

        const auto mp = r.positionOf (c.minValue);
        const auto xp = r.positionOf (c.maxValue);

        // A pill touching 0 starts at the very edge, and a single step at 15 starts one height
        // before the right end, at 220. Otherwise it starts 2 pixels left of the minimum thumb:
        // for 3 to 9 the thumb is at 49.2 and the start at 47.2.
        const auto start = c.minValue == 0.0 ? 0.0f : (c.minValue == 15.0 ? w - h : mp - w / 120.0f);
        // The order of the tests matters: 15 to 15 ends at w, which is also start + h. A single
        // step elsewhere is a disc one height wide, so 0 to 0 spans 0 to 20.
        const auto end = c.maxValue == 15.0 ? w : (c.minValue == c.maxValue ? start + h : xp + w / 140.0f);
        const auto span = KWStepRangeSliderLAF::rangeSpan (r.slider, mp, xp);
        EXPECT_FLOAT_EQ (span.getStart(), start);
        EXPECT_FLOAT_EQ (span.getEnd(), end);

        const auto image = GuiTestKit::render (r.slider);
        const auto mid = 10;
        const auto middle = (int) ((start + end) / 2.0f);
        EXPECT_TRUE (colourIs (image, middle, mid, KWColours::accent));
        // The sample near the top edge is waived for discs, whose span of 20 is below h + 1.
        EXPECT_TRUE (colourIs (image, middle, 1, KWColours::accent, 40) || end - start < h + 1.0f);

        // Track is looked for only where there is room for it beside the pill; otherwise the
        // accent must reach the edge of the slider.
        if (start > 4.0f)
        {
            EXPECT_TRUE (colourIs (image, (int) start - 3, mid, track));
        }
        else
        {
            EXPECT_TRUE (colourIs (image, 3, mid, KWColours::accent));
        }

        if (end < w - 4.0f)
        {
            EXPECT_TRUE (colourIs (image, (int) end + 3, mid, track));
        }
        else
        {
            EXPECT_TRUE (colourIs (image, 236, mid, KWColours::accent));
        }

        // Pill ends: the corners of the track stay empty.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (239, 19).getAlpha(), 0);
    }
}

} // namespace KWStepRangeSliderLAFTests
