/*
 * Checks how the look draws header buttons: text colour and size, the glow, the optional pill
 * background, and what happens when button and look are destroyed in either order. The look owns
 * one glow and installs it as the button's component effect while drawing the text, so the effect
 * can be examined only after a draw. Text tests call drawButtonText directly through drawText and
 * need no display; the background and lifetime tests render whole buttons.
 */
#include <gtest/gtest.h>

#include "KWButtonLAFTestUtils.h"

#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWHeaderButtonLAF.h"
#include <algorithm>

namespace KWHeaderButtonLAFTests
{
using namespace LAFTestUtils;

/** The text colour and height the look draws the button's text with. */
struct Recorded
{
    std::vector<juce::Colour> glyphColours;
    std::vector<float> glyphHeights;

    // The emptiness check matters because std::all_of is true for an empty range: a look that drew
    // no text at all would otherwise pass every colour test.
    bool allGlyphsIn (juce::Colour c) const
    {
        return ! glyphColours.empty() && std::all_of (glyphColours.begin(), glyphColours.end(), [c] (auto g)
                                                      { return g == c; });
    }
};

// Draws only the text, into a scratch image of the button's size, and returns copies of what was
// recorded, so the result outlives the recorder. The call also has a side effect the tests rely
// on: it lets the look set the button's effect and update its glow. The down state comes from the
// argument, not from the button.
Recorded drawText (KWHeaderButtonLAF& laf, juce::TextButton& button, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    GlyphRecorder recorder (image);
    {
        // The inner block ends the Graphics object before the recorder's lists are read.
        juce::Graphics g (recorder);
        laf.drawButtonText (g, button, false, down);
    }
    return { recorder.glyphColours, recorder.glyphHeights };
}

TEST (KWHeaderButtonLAF, TextIsBrightWhileOnOrDownAndDimOtherwise)
{
    KWHeaderButtonLAF laf (1);
    juce::TextButton button ("SAVE");
    button.setSize (120, 40);
    button.setLookAndFeel (&laf);

    const struct
    {
        const char* name;
        bool on, down;
        juce::Colour colour;
    } cases[] = {
        { "off", false, false, KWColours::textDim },
        { "down, not a toggle", false, true, KWColours::text },
        { "on", true, false, KWColours::text },
        { "on and down", true, true, KWColours::text },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto recorded = drawText (laf, button, c.down);
        EXPECT_TRUE (recorded.allGlyphsIn (c.colour));
        EXPECT_NEAR (recorded.glyphHeights.front(), 0.45f * 40.0f, 0.01f);

        // The glow is the button's effect and shows only while bright.
        EXPECT_EQ (button.getComponentEffect(), &laf.getGlow());
    }

    // The flag takes effect at the next draw, without a new look: the height goes from 0.45 * 40 =
    // 18 to 0.42 * 40 = 16.8.
    laf.largeText = true;
    EXPECT_NEAR (drawText (laf, button, false).glyphHeights.front(), 0.42f * 40.0f, 0.01f);
    button.setLookAndFeel (nullptr);
}

TEST (KWHeaderButtonLAF, StyleZeroGivesNoGlow)
{
    KWHeaderButtonLAF laf (0);
    juce::TextButton button ("Set");
    button.setSize (80, 30);
    button.setToggleState (true, juce::dontSendNotification);
    // On and down together is the brightest state, so if this style had a glow, it would be
    // installed here.
    drawText (laf, button, true);
    EXPECT_EQ (button.getComponentEffect(), nullptr);
}

TEST (KWHeaderButtonLAF, SwitchedOffButtonLosesItsGlowButKeepsTheEffect)
{
    KWHeaderButtonLAF laf (1);
    juce::TextButton button ("PADS");
    button.setSize (100, 30);
    button.setToggleState (true, juce::dontSendNotification);
    // This button never has the look set on it, so drawText is the look's only way to learn of the
    // toggle state. It must run after each change and before the glow is measured.
    drawText (laf, button, false);
    ASSERT_EQ (button.getComponentEffect(), &laf.getGlow());

    // A glow of white at alpha 0x33 brightens the pixels around a dark shape; at alpha 0 nothing.
    auto glowAround = [&]
    {
        // The shape covers columns 15 to 24. The pixel read back at (13, 20) lies two columns to
        // its left, so any alpha there comes from the glow and not from the shape.
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g (image);
            g.setColour (KWColours::panelDark);
            g.fillRect (15, 15, 10, 10);
        }
        juce::Image out (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (out);
        // getGlow returns a const reference, while applyEffect is not a const method.
        const_cast<juce::GlowEffect&> (laf.getGlow()).applyEffect (image, g, 1.0f, 1.0f);
        return out.getPixelAt (13, 20).getAlpha();
    };
    // This first reading proves that the probe can see a glow at all; without it the zero at the
    // end would mean little.
    EXPECT_GT (glowAround(), 0);

    button.setToggleState (false, juce::dontSendNotification);
    drawText (laf, button, false);
    EXPECT_EQ (button.getComponentEffect(), &laf.getGlow());
    EXPECT_EQ (glowAround(), 0);
}

TEST (KWHeaderButtonLAF, BackgroundOnlyWhenFilled)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWHeaderButtonLAF laf (0); // no glow: only the background can paint
    juce::TextButton button;
    button.setSize (120, 40);
    button.setLookAndFeel (&laf);

    for (const bool filled : { false, true })
    {
        laf.filledBackground = filled;
        // Each of the three button states is tried with the toggle off and on, because the fill
        // may depend on being pressed but not on the toggle.
        for (const auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
        {
            for (const bool on : { false, true })
            {
                SCOPED_TRACE (juce::String (filled ? "filled " : "plain ") + juce::String ((int) state) + (on ? " on" : " off"));
                button.setToggleState (on, juce::dontSendNotification);
                button.setState (state);
                const auto image = GuiTestKit::render (button);

                if (! filled)
                {
                    // Without the fill nothing may be painted in any state; the button has no text
                    // that could add pixels.
                    EXPECT_EQ (countPainted (image, image.getBounds()), 0);
                    continue;
                }

                const auto centre = image.getPixelAt (60, 20);
                if (state == juce::Button::buttonDown)
                {
                    // A pressed pill is nearly transparent: alpha 0x1a is 26 of 255, and the
                    // tolerance of 2 allows for rounding in blending.
                    EXPECT_NEAR (centre.getAlpha(), 0x1a, 2);
                }
                else
                {
                    EXPECT_EQ (centre, juce::Colour (0xff22203f));
                }

                // A pill: the corners stay clear, the middle of the left end is filled.
                EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
                // At 40 px high the rounded ends have a radius of 20 px, so at half height the
                // fill reaches almost to the left edge.
                EXPECT_GT (image.getPixelAt (2, 20).getAlpha(), 0);
            }
        }
    }
    button.setState (juce::Button::buttonNormal);
    button.setLookAndFeel (nullptr);
}

TEST (KWHeaderButtonLAF, DrawableButtonGetsOnlyTheBackground)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWHeaderButtonLAF laf (1);
    laf.filledBackground = true;
    juce::DrawableButton button ("icon", juce::DrawableButton::ImageFitted);
    button.setLookAndFeel (&laf);
    button.setSize (80, 40);
    // No image is set on the button, so its centre shows the background alone.
    EXPECT_EQ (GuiTestKit::colourAt (button, 40, 20), juce::Colour (0xff22203f));
    button.setState (juce::Button::buttonDown);
    EXPECT_NEAR (GuiTestKit::colourAt (button, 40, 20).getAlpha(), 0x1a, 2);
    button.setState (juce::Button::buttonNormal);
    button.setLookAndFeel (nullptr);
}

// Components keep their effect by plain pointer: a glowing button that outlives its look must not
// paint through the look's destroyed glow.
TEST (KWHeaderButtonLAF, ButtonOutlivingTheLookPaintsWithoutItsGlow)
{
    GUI_TEST_REQUIRE_DISPLAY();
    ScopedErrorCapture errors;
    juce::TextButton button ("UNDO");
    button.setSize (100, 30);
    button.setToggleState (true, juce::dontSendNotification);
    {
        KWHeaderButtonLAF laf (1);
        button.setLookAndFeel (&laf);
        GuiTestKit::render (button);
        ASSERT_EQ (button.getComponentEffect(), &laf.getGlow());
        button.setLookAndFeel (nullptr);
    }
    EXPECT_EQ (button.getComponentEffect(), nullptr);
    GuiTestKit::render (button); // under ASan: no use of the dead glow
    EXPECT_FALSE (errors.sawAssertion()) << errors.text();
}

// The reverse order: the first button dies while still attached to the look. The look then serves
// a second button, which would bring out any stale reference to the first, and the captured errors
// must contain no assertion.
TEST (KWHeaderButtonLAF, ButtonDeletedBeforeTheLook)
{
    GUI_TEST_REQUIRE_DISPLAY();
    ScopedErrorCapture errors;
    KWHeaderButtonLAF laf (1);
    {
        juce::TextButton button ("UNDO");
        button.setSize (100, 30);
        button.setLookAndFeel (&laf);
        GuiTestKit::render (button);
    }
    juce::TextButton other ("REDO");
    other.setSize (100, 30);
    other.setLookAndFeel (&laf);
    GuiTestKit::render (other);
    other.setLookAndFeel (nullptr);
    EXPECT_FALSE (errors.sawAssertion()) << errors.text();
}

} // namespace KWHeaderButtonLAFTests
