/*
 * Draws with the helper functions into small transparent images and checks chosen pixels, so the
 * shapes are tested without a window. Where a Graphics object has its own block, it is destroyed
 * before the image is read, so that all drawing has reached the pixels. The animation test uses
 * components that are never put on the desktop, and the font test checks the typeface behind each
 * font getter.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"

namespace KWDrawingHelpersTests
{
// The last constructor argument clears the image, so each pixel starts at alpha 0 and whatever
// isClear rejects later was drawn by the helper.
juce::Image blank (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    return image;
}

bool isClear (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() == 0;
}

TEST (KWDrawingHelpers, ButtonFaceFillsACircleOrAnEllipse)
{
    {
        auto image = blank (40, 40);
        juce::Graphics g (image);
        drawButtonFace (g, { 0.0f, 0.0f, 40.0f, 40.0f }, false, KWColours::alert, false, false);
        EXPECT_FALSE (isClear (image, 20, 20));
        EXPECT_TRUE (isClear (image, 1, 1)) << "corners stay empty: a circle";
        // This pixel is about 19 from the centre, inside the radius of 20, while the corner pixel
        // (1, 1) is about 26 away.
        EXPECT_FALSE (isClear (image, 20, 1));
    }
    {
        auto image = blank (80, 40);
        juce::Graphics g (image);
        drawButtonFace (g, { 0.0f, 0.0f, 80.0f, 40.0f }, false, KWColours::alert, false, false);
        EXPECT_TRUE (isClear (image, 2, 2));
        EXPECT_FALSE (isClear (image, 40, 2)) << "an ellipse across the whole width";
        // A circle of height 40 in the middle would only reach from x = 20 to x = 60, so paint at
        // x = 3 shows that the face was stretched.
        EXPECT_FALSE (isClear (image, 3, 20));
    }
}

TEST (KWDrawingHelpers, ButtonFaceUsesThePlainColourOnlyWhenOnAndNotHighlighted)
{
    auto image = blank (40, 40);
    {
        juce::Graphics g (image);
        drawButtonFace (g, { 0.0f, 0.0f, 40.0f, 40.0f }, false, KWColours::alert, false, true);
    }
    // Exact equality works because this pixel lies 10 below the centre, far from the blended edge.
    EXPECT_EQ (image.getPixelAt (20, 30), KWColours::alert);

    auto highlighted = blank (40, 40);
    {
        juce::Graphics g (highlighted);
        // The third argument is the only difference from the call above, so a changed colour can
        // come from nothing else.
        drawButtonFace (g, { 0.0f, 0.0f, 40.0f, 40.0f }, true, KWColours::alert, false, true);
    }
    EXPECT_NE (highlighted.getPixelAt (20, 30), KWColours::alert);
}

TEST (KWDrawingHelpers, RoundedShadowCoversOnlyTheMiddleSquareAndNothingAtZeroAlpha)
{
    auto image = blank (300, 100);
    {
        juce::Graphics g (image);
        drawRoundedShadow (g, { 10.0f, 20.0f, 280.0f, 60.0f }, { 0.0f, 0.0f, 300.0f, 100.0f }, 1.0f, 2.0f, true);
    }
    EXPECT_FALSE (isClear (image, 150, 50));
    // The point lies inside the rectangle passed first, which spans x = 10 to 290, so its
    // emptiness shows a limit narrower than that rectangle.
    EXPECT_TRUE (isClear (image, 30, 50)) << "far from the middle square";

    auto none = blank (300, 100);
    {
        juce::Graphics g (none);
        drawRoundedShadow (g, { 10.0f, 20.0f, 280.0f, 60.0f }, { 0.0f, 0.0f, 300.0f, 100.0f }, 0.0f, 2.0f, true);
    }
    EXPECT_TRUE (isClear (none, 150, 50));
}

TEST (KWDrawingHelpers, GradientOutlineOfZeroThicknessDrawsNothing)
{
    auto image = blank (100, 40);
    {
        juce::Graphics g (image);
        drawGradientOutline (g, { 0.0f, 0.0f, 100.0f, 40.0f }, 20, 0.0f);
    }
    // Samples every third pixel both ways; ASSERT ends the test at the first painted one instead
    // of reporting hundreds.
    for (int x = 0; x < 100; x += 3)
        for (int y = 0; y < 40; y += 3)
            ASSERT_TRUE (isClear (image, x, y));

    auto drawn = blank (100, 40);
    {
        juce::Graphics g (drawn);
        drawGradientOutline (g, { 0.0f, 0.0f, 100.0f, 40.0f }, 20, 5.0f);
    }
    EXPECT_FALSE (isClear (drawn, 50, 2));
    EXPECT_TRUE (isClear (drawn, 50, 20)) << "an outline, not a fill";
    EXPECT_GT (drawn.getPixelAt (10, 2).getRed(), drawn.getPixelAt (90, 2).getRed()) << "violet to indigo";
}

TEST (KWDrawingHelpers, FadeInAndCancelAnimation)
{
    juce::Component parent, c;
    parent.setBounds (0, 0, 100, 100);
    // addChildComponent leaves the child invisible, which the fade needs: a visible, opaque
    // component has nothing to fade.
    parent.addChildComponent (c);
    c.setBounds (10, 10, 20, 20);

    // Null must be accepted by both functions, and cancelling when nothing runs must not move the
    // component.
    fadeInComponent (nullptr, 100);
    cancelComponentAnimation (nullptr);
    cancelComponentAnimation (&c);
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (10, 10, 20, 20));

    fadeInComponent (&c, 100);
    EXPECT_TRUE (c.isVisible());
    // The fade starts from zero at once, so the component cannot flash at full opacity before the
    // first step.
    EXPECT_EQ (c.getAlpha(), 0.0f);
    EXPECT_TRUE (GuiTestKit::isAnimating (c));

    cancelComponentAnimation (&c);
    EXPECT_FALSE (GuiTestKit::isAnimating (c));
    // Cancelling jumps to the end state rather than leaving the component partly transparent.
    EXPECT_EQ (c.getAlpha(), 1.0f);

    // Visible at full opacity: nothing to do.
    fadeInComponent (&c, 100);
    EXPECT_FALSE (GuiTestKit::isAnimating (c));
}

TEST (KWFonts, EachGetterGivesItsEmbeddedTypefaceAtTheAskedSize)
{
    const struct
    {
        juce::Font font;
        const char* family;
        const char* style;
    } cases[] = {
        { fontBold (20.0f, 0.1f), "League Spartan", "Bold" },
        { fontSemiBold (20.0f, 0.1f), "Inter Display", "Semi Bold" },
        { fontExtraBold (20.0f, 0.1f), "Inter Display", "Extra Bold" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.family);
        // The name is read from the typeface actually in use, so a silent fallback to a system
        // font fails here.
        EXPECT_EQ (c.font.getTypefacePtr()->getName(), c.family);
        EXPECT_EQ (c.font.getTypefacePtr()->getStyle(), c.style);
        EXPECT_FLOAT_EQ (c.font.getHeight(), 20.0f);
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), 0.1f);
        EXPECT_GT (c.font.getStringWidthFloat ("Tonewisp"), 0.0f);
    }

    // The typeface is made once.
    EXPECT_EQ (fontBold (10.0f, 0.0f).getTypefacePtr(), fontBold (30.0f, 0.2f).getTypefacePtr());
}

} // namespace KWDrawingHelpersTests
