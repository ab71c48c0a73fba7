#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWTransportToggleLAF.h"
#include "uikit/lookandfeel/LookAndFeelProbes.h"

namespace KWTransportToggleLAFTests
{
using namespace LookAndFeelProbes;

struct PlayButton
{
    KWTransportToggleLAF laf;
    juce::TextButton button { "Play" };

    PlayButton (int w, int h)
    {
        button.setLookAndFeel (&laf);
        button.setBounds (0, 0, w, h);
    }

    ~PlayButton() { button.setLookAndFeel (nullptr); }
};

const juce::Colour green { KWTransportToggleLAF::playColour };

TEST (KWTransportToggleLAF, StoppedShowsGreenPlayTriangleRunningShowsStopSquare)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto down : { false, true })
    {
        SCOPED_TRACE (down ? "pressed" : "not pressed");
        PlayButton b (300, 100);
        b.button.setState (down ? juce::Button::buttonDown : juce::Button::buttonNormal);

        // Circle: the right-most 100 x 100 square inset by 7; symbol area inset by a further 30.
        EXPECT_EQ (KWTransportToggleLAF::circleArea (300.0f, 100.0f), juce::Rectangle<float> (207.0f, 7.0f, 86.0f, 86.0f));
        const auto a = KWTransportToggleLAF::symbolArea (300.0f, 100.0f);
        EXPECT_FLOAT_EQ (a.getX(), 237.0f);
        EXPECT_FLOAT_EQ (a.getY(), 37.0f);
        EXPECT_NEAR (a.getWidth(), 26.0f, 1.0e-4f);
        EXPECT_NEAR (a.getHeight(), 26.0f, 1.0e-4f);

        auto image = GuiTestKit::render (b.button);
        const auto circle = down ? KWColours::panelBackground : KWColours::background;
        EXPECT_TRUE (colourIs (image, 220, 50, circle)); // inside the circle, left of the symbol
        EXPECT_EQ (image.getPixelAt (209, 10).getAlpha(), 0); // outside the circle, in its square's corner
        EXPECT_TRUE (colourIs (image, 240, 40, green)); // near the top-left corner
        EXPECT_TRUE (colourIs (image, 240, 60, green)); // near the bottom-left corner
        EXPECT_TRUE (colourIs (image, 259, 50, green)); // near the tip, the right edge's middle
        EXPECT_TRUE (colourIs (image, 260, 40, circle)); // the top-right corner is not part of it

        b.button.setToggleState (true, juce::dontSendNotification);
        image = GuiTestKit::render (b.button);
        EXPECT_TRUE (colourIs (image, 240, 40, KWColours::alert));
        EXPECT_TRUE (colourIs (image, 260, 60, KWColours::alert));
        EXPECT_TRUE (colourIs (image, 250, 50, KWColours::alert));
        EXPECT_TRUE (colourIs (image, 220, 50, circle));
    }
}

TEST (KWTransportToggleLAF, LabelSitsLeftOfTheSymbolInThirtyPercentOfTheHeight)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto h : { 40, 64, 101 })
    {
        SCOPED_TRACE (h);
        PlayButton b (4 * h, h);
        EXPECT_FLOAT_EQ (b.laf.getTextButtonFont (b.button, 0).getHeight(), (float) (h * 30) * 0.01f);

        const auto text = textOf (b.button);
        ASSERT_FALSE (text.empty());
        for (const auto& g : text)
        {
            EXPECT_EQ (g.colour, KWColours::text);
            EXPECT_FLOAT_EQ (g.fontHeight, (float) (h * 30) * 0.01f);
            EXPECT_FLOAT_EQ (g.extraKerning, 0.1f);
        }

        const auto origins = originsBounds (text);
        EXPECT_GE (origins.getX(), 2.0f);
        EXPECT_LT (origins.getRight(), (float) (4 * h - h - 2));
        // Centred: the label's middle lies near the middle of its area (2 .. w - h - 2).
        EXPECT_NEAR (origins.getCentreX(), (float) (4 * h - h) / 2.0f, (float) h);
    }
}

TEST (KWTransportToggleLAF, NarrowerThanHighKeepsTheCircleInsideAndDrawsNoLabel)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PlayButton b (30, 60);

    const auto c = KWTransportToggleLAF::circleArea (30.0f, 60.0f);
    EXPECT_FLOAT_EQ (c.getX(), 0.07f * 60.0f);
    EXPECT_FLOAT_EQ (c.getWidth(), 0.0f + juce::jmax (0.0f, 30.0f - 0.14f * 60.0f));
    EXPECT_LE (c.getRight(), 30.0f);
    EXPECT_TRUE (KWTransportToggleLAF::symbolArea (30.0f, 60.0f).getWidth() >= 0.0f);

    EXPECT_TRUE (textOf (b.button).empty());

    // Thinner than its insets: nothing of the circle, no negative sizes.
    EXPECT_EQ (KWTransportToggleLAF::circleArea (5.0f, 60.0f).getWidth(), 0.0f);
    PlayButton thin (5, 60);
    EXPECT_TRUE (GuiTestKit::render (thin.button).isValid());
}

} // namespace KWTransportToggleLAFTests
