/*
 * Checks a volume slider drawn as an accent bar over a trough, cut off by a clip area that is a
 * fixed share of the width and height. One test fixes the layout, one samples pixels around the
 * end of the bar and just outside the clip at several sizes and values, and the last compares a
 * skewed slider with a plain one at the same proportion.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWVolumeSliderLAF.h"
#include "uikit/lookandfeel/LookAndFeelProbes.h"

namespace KWVolumeSliderLAFTests
{
using namespace LookAndFeelProbes;

struct ValueBar
{
    // Declared before the slider so that it outlives it.
    KWVolumeSliderLAF laf;
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };

    ValueBar (int w, int h)
    {
        slider.setLookAndFeel (&laf);
        slider.setRange (0.0, 1.0);
        slider.setBounds (0, 0, w, h);
    }

    ~ValueBar() { slider.setLookAndFeel (nullptr); }
};

const juce::Colour trough { KWVolumeSliderLAF::troughColour };

TEST (KWVolumeSliderLAF, LayoutLeavesHalfTheHeightAtEitherEndAndNoTextBox)
{
    ValueBar b (300, 31);
    const auto layout = b.laf.getSliderLayout (b.slider);
    // Half of 31 is cut to 15, which leaves 300 - 30 = 270 between the ends.
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (15, 0, 270, 31));
    EXPECT_TRUE (layout.textBoxBounds.isEmpty());

    ValueBar narrow (20, 30);
    // Two indents of 15 exceed the width of 20, so the width stops at 0 instead of becoming -10.
    EXPECT_EQ (narrow.laf.getSliderLayout (narrow.slider).sliderBounds, juce::Rectangle<int> (15, 0, 0, 30));
}

TEST (KWVolumeSliderLAF, AccentGrowsFromTheLeftEdgeToTheValueInsideTheClip)
{
    GUI_TEST_REQUIRE_DISPLAY();

    const struct
    {
        int w, h;
    } sizes[] = { { 300, 50 }, { 600, 30 }, { 1000, 40 } };

    // The sizes differ in shape on purpose of coverage: at 300 x 50 the clip starts at about 12.7,
    // inside the first half height of 25, while in the other two it starts beyond it.
    for (const auto& size : sizes)
    {
        for (const auto value : { 0.0, 0.3, 0.5, 1.0 })
        {
            SCOPED_TRACE (juce::String (size.w) + " x " + juce::String (size.h) + " at " + juce::String (value));
            ValueBar b (size.w, size.h);
            b.slider.setValue (value, juce::dontSendNotification);
            const auto image = GuiTestKit::render (b.slider);

            const auto w = (float) size.w;
            const auto h = (float) size.h;
            const auto clip = KWVolumeSliderLAF::clipArea (w, h);
            EXPECT_EQ (clip, juce::Rectangle<float>::leftTopRightBottom (0.0424f * w, 0.0962f * h, 0.965f * w, 0.873f * h));

            // The bar ends at the value's place in the layout's area (H / 2 .. W - H / 2).
            const auto half = size.h / 2;
            // For 300 x 50 at 0.3 this is 25 + 250 * 0.3 = 100, so accent is expected at x 97 and
            // trough at x 103.
            const auto end = (float) half + (float) (size.w - 2 * half) * (float) value;
            const auto mid = size.h / 2;

            // The margin of one pixel keeps samples off the partly covered columns at the clip's
            // sides. Where the bar ends outside the clip its end cannot be seen: 600 x 30 at 1.0
            // ends at 585, but the clip stops at 579, so both colour checks are skipped.
            const auto inClip = [&] (float px)
            { return px > clip.getX() + 1.0f && px < clip.getRight() - 1.0f; };

            if (inClip (end - 3.0f))
            {
                EXPECT_TRUE (colourIs (image, (int) end - 3, mid, KWColours::accent));
            }
            if (inClip (end + 3.0f))
            {
                EXPECT_TRUE (colourIs (image, (int) end + 3, mid, trough));
            }

            // At the minimum the accent still covers the first H / 2 pixels where the clip lets it show.
            if (value == 0.0 && clip.getX() + 2.0f < (float) half)
            {
                EXPECT_TRUE (colourIs (image, (int) clip.getX() + 2, mid, KWColours::accent));
            }

            // Nothing outside the clip.
            EXPECT_EQ (image.getPixelAt ((int) clip.getX() - 1, mid).getAlpha(), 0);
            // The samples lie one pixel beyond each side of the clip, taken at the middle of that
            // side.
            EXPECT_EQ (image.getPixelAt ((int) clip.getRight() + 1, mid).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (size.w / 2, (int) clip.getY() - 1).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (size.w / 2, (int) clip.getBottom() + 1).getAlpha(), 0);
        }
    }
}

TEST (KWVolumeSliderLAF, SkewedSliderIsDrawnSkewed)
{
    GUI_TEST_REQUIRE_DISPLAY();
    ValueBar skewed (600, 30);
    // With a skew of 0.5 the proportion is the square root of the value here, so 0.25 lies at 0.5,
    // where the plain slider has its value 0.5.
    skewed.slider.setSkewFactor (0.5);
    skewed.slider.setValue (0.25, juce::dontSendNotification);
    // If the proportions differed, the pixel comparison below would say nothing about the drawing.
    ASSERT_NEAR (skewed.slider.valueToProportionOfLength (0.25), 0.5, 1.0e-9);

    ValueBar plain (600, 30);
    plain.slider.setValue (0.5, juce::dontSendNotification);

    const auto a = GuiTestKit::render (skewed.slider);
    const auto b = GuiTestKit::render (plain.slider);
    // Every third column of the middle row must match exactly, which covers the place where the
    // bar ends.
    for (int x = 0; x < 600; x += 3)
        ASSERT_EQ (a.getPixelAt (x, 15), b.getPixelAt (x, 15)) << x;
}

} // namespace KWVolumeSliderLAFTests
