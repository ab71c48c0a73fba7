/*
 * Paints a text button in four states and checks its text glyph by glyph for colour, size, spacing
 * and position. It then clears the text and renders again, so that whatever is still visible could
 * only be a background.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWTempoLabelLAF.h"
#include "uikit/lookandfeel/LookAndFeelProbes.h"

namespace KWTempoLabelLAFTests
{
using namespace LookAndFeelProbes;

TEST (KWTempoLabelLAF, TextDimsOnlyWhilePressedAndNoBackground)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // Hovering and toggling leave the text colour alone; only the pressed state dims it.
    const struct
    {
        const char* name;
        bool on;
        juce::Button::ButtonState state;
        juce::Colour expected;
    } cases[] = {
        { "normal", false, juce::Button::buttonNormal, KWColours::text },
        { "highlighted", false, juce::Button::buttonOver, KWColours::text },
        { "toggled on", true, juce::Button::buttonNormal, KWColours::text },
        { "pressed", false, juce::Button::buttonDown, KWColours::textDim },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KWTempoLabelLAF laf;
        juce::TextButton button ("120");
        button.setLookAndFeel (&laf);
        button.setBounds (0, 0, 90, 50);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setState (c.state);

        // The font height follows the button's height of 50, giving 13, and not the 7 passed in.
        EXPECT_FLOAT_EQ (laf.getTextButtonFont (button, 7).getHeight(), 0.26f * 50.0f);

        const auto text = textOf (button);
        // One glyph is expected for each character of "120"; an empty list would let the loop
        // below pass without checking anything.
        ASSERT_EQ (text.size(), 3u);
        for (const auto& g : text)
        {
            EXPECT_EQ (g.colour, c.expected);
            EXPECT_NEAR (g.fontHeight, 13.0f, 0.01f);
            EXPECT_FLOAT_EQ (g.extraKerning, 0.1f);
        }

        // The glyph origins must lie on both sides of x 45, half the width, as they do for centred
        // text.
        const auto origins = originsBounds (text);
        EXPECT_LT (origins.getX(), 45.0f);
        EXPECT_GT (origins.getRight(), 45.0f);
        EXPECT_GT (origins.getY(), 25.0f); // baseline below the middle: vertically centred
        EXPECT_LT (origins.getY(), 40.0f);

        // This has to come after the glyph checks, which need the text.
        button.setButtonText ({});
        const auto image = GuiTestKit::render (button);
        for (int y = 0; y < 50; y += 5)
            for (int x = 0; x < 90; x += 5)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

        button.setLookAndFeel (nullptr);
    }
}

} // namespace KWTempoLabelLAFTests
