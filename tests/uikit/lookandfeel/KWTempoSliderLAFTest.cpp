/*
 * Checks a tempo slider over 40 to 240 whose thumb size depends on its height. The first test
 * compares the thumb radius with the indent of the layout. The second sets the lowest, middle and
 * highest value, compares the computed thumb centre with the table, then samples the rendered
 * thumb, the track on both sides of it and the empty rows around the track.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWTempoSliderLAF.h"
#include "uikit/lookandfeel/LookAndFeelProbes.h"

namespace KWTempoSliderLAFTests
{
using namespace LookAndFeelProbes;

struct TempoSlider
{
    // Declared before the slider, so the slider is destroyed first.
    KWTempoSliderLAF laf;
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };

    TempoSlider (int w, int h)
    {
        slider.setLookAndFeel (&laf);
        slider.setRange (40.0, 240.0);
        slider.setBounds (0, 0, w, h);
    }

    ~TempoSlider() { slider.setLookAndFeel (nullptr); }
};

TEST (KWTempoSliderLAF, ThumbRadiusIsThirtyPercentOfTheHeightAndIndentsTheTrack)
{
    for (const auto h : { 20, 40, 43 })
    {
        SCOPED_TRACE (h);
        TempoSlider t (200, h);
        // The radius is cut to a whole number: a height of 43 gives 12.9 and so 12, leaving a
        // track area of 200 - 24 = 176.
        const auto r = (int) (0.30f * (float) h);
        EXPECT_EQ (t.laf.getSliderThumbRadius (t.slider), r);
        EXPECT_EQ (t.laf.getSliderLayout (t.slider).sliderBounds, juce::Rectangle<int> (r, 0, 200 - 2 * r, h));
    }
}

TEST (KWTempoSliderLAF, ThumbTravelsFromEndToEndOverAnAccentAndDarkTrack)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // W 200, H 40: r = 12, track from y 18, 4 high; thumb centre from 6 to 194.
    const struct
    {
        double value;
        float centre;
    } cases[] = { { 40.0, 6.0f }, { 140.0, 100.0f }, { 240.0, 194.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        TempoSlider t (200, 40);
        t.slider.setValue (c.value, juce::dontSendNotification);
        // The expected centres lie at 6 + p * 188 for a proportion p, so 140, halfway along the
        // range, gives 100.
        EXPECT_FLOAT_EQ (KWTempoSliderLAF::thumbCentreX ((float) t.slider.valueToProportionOfLength (c.value), 200.0f, 12.0f), c.centre);

        const auto image = GuiTestKit::render (t.slider);
        const auto cx = (int) c.centre;

        EXPECT_TRUE (colourIs (image, cx, 20, KWColours::text)); // the thumb
        EXPECT_TRUE (colourIs (image, cx, 15, KWColours::text)); // a disc of diameter 12 (r)
        // Around y 20 a disc of diameter 12 covers y 14 to 26, so rows 12 and 27 must be empty.
        EXPECT_EQ (image.getPixelAt (cx, 12).getAlpha(), 0); // ...and no larger
        EXPECT_EQ (image.getPixelAt (cx, 27).getAlpha(), 0);

        // The thumb at 194 would put this sample at 206, outside the image, so the dark side is
        // skipped there. The accent side is skipped likewise for the thumb at 6.
        if (cx + 12 < 198)
        {
            EXPECT_TRUE (colourIs (image, cx + 12, 20, juce::Colour (KWTempoSliderLAF::trackColour)));
        }
        if (cx - 12 > 2)
        {
            EXPECT_TRUE (colourIs (image, cx - 12, 20, KWColours::accent));
        }

        // The track is a thin line: nothing above or below it away from the thumb.
        const auto away = cx < 100 ? 150 : 50;
        // The track fills rows 18 to 21, so rows 16 and 23 lie just clear of it.
        EXPECT_EQ (image.getPixelAt (away, 16).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (away, 23).getAlpha(), 0);
        // Only opacity is checked, as this spot is dark track in the first case and accent in the
        // other two.
        EXPECT_GT (image.getPixelAt (away, 19).getAlpha(), 200);
    }
}

} // namespace KWTempoSliderLAFTests
