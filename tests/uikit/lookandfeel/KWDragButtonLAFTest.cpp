#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWDragButtonLAF.h"
#include "uikit/lookandfeel/LookAndFeelProbes.h"

namespace KWDragButtonLAFTests
{
using namespace LookAndFeelProbes;

struct DragButton
{
    KWDragButtonLAF laf;
    juce::TextButton button { "DRAG CHORD" };

    DragButton (int w, int h)
    {
        button.setLookAndFeel (&laf);
        button.setBounds (0, 0, w, h);
    }

    ~DragButton() { button.setLookAndFeel (nullptr); }
};

TEST (KWDragButtonLAF, SocketLightsAndLabelDimsWhilePressedOrOn)
{
    GUI_TEST_REQUIRE_DISPLAY();

    const struct
    {
        const char* name;
        bool down;
        bool on;
    } cases[] = {
        { "normal", false, false },
        { "pressed", true, false },
        { "toggled on", false, true },
        { "toggled on and pressed", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DragButton b (300, 100);
        b.button.setToggleState (c.on, juce::dontSendNotification);
        b.button.setState (c.down ? juce::Button::buttonDown : juce::Button::buttonNormal);
        const auto lit = c.down || c.on;

        // The socket's top pin: the lit drawing is #ebebeb, the other #fffffe.
        const auto image = GuiTestKit::render (b.button);
        EXPECT_TRUE (colourIs (image, 50, 36, juce::Colour (lit ? 0xffebebebu : 0xfffffffeu)));

        const auto text = textOf (b.button);
        ASSERT_FALSE (text.empty());
        for (const auto& g : text)
        {
            EXPECT_EQ (g.colour, lit ? KWColours::textDim : KWColours::text);
            EXPECT_NEAR (g.fontHeight, 20.6f, 0.01f);
            EXPECT_FLOAT_EQ (g.extraKerning, 0.1f);
        }
    }
}

TEST (KWDragButtonLAF, SocketAndLabelScaleWithTheHeight)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto h : { 50, 100, 160 })
    {
        SCOPED_TRACE (h);
        DragButton b (3 * h, h);
        const auto fh = (float) h;
        const auto image = GuiTestKit::render (b.button);

        EXPECT_EQ (KWDragButtonLAF::socketArea (fh), juce::Rectangle<float> (0.188f * fh, 0.188f * fh, 0.624f * fh, 0.624f * fh));

        // The socket ring's left edge lies at 4 % of the square inside it, the square at 0.188 h;
        // between the outline (within 0.065 h of the edge) and the ring nothing is drawn.
        const auto ringLeft = juce::roundToInt (0.188f * fh + 0.06f * 0.624f * fh);
        EXPECT_TRUE (colourIs (image, ringLeft, h / 2, juce::Colour (0xfffffffeu), 40));
        EXPECT_EQ (image.getPixelAt (juce::roundToInt (0.12f * fh), h / 2).getAlpha(), 0);

        // The gradient outline: its left side starts in the outline's light end colour.
        EXPECT_GT (image.getPixelAt ((int) (0.05f * fh), h / 2).getAlpha(), 200);

        // The label starts right of the socket's square and never leaves the button.
        const auto text = textOf (b.button);
        ASSERT_FALSE (text.empty());
        const auto origins = originsBounds (text);
        EXPECT_GE (origins.getX(), (float) juce::roundToInt (1.07f * fh) - 0.5f);
        EXPECT_LT (origins.getRight(), (float) (3 * h));
        EXPECT_NEAR (text.front().fontHeight, 0.206f * fh, 0.01f);
    }
}

TEST (KWDragButtonLAF, ButtonNarrowerThanItsSocketDrawsNoLabel)
{
    GUI_TEST_REQUIRE_DISPLAY();
    DragButton b (80, 100);
    EXPECT_TRUE (textOf (b.button).empty());
    EXPECT_TRUE (GuiTestKit::render (b.button).isValid());
}

} // namespace KWDragButtonLAFTests
