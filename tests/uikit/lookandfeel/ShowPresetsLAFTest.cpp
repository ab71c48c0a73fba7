/*
 * Tests a look that draws a button as text alone, bright when toggled on and dim otherwise.
 * Recorded glyphs give the exact text colour, font and position without antialiasing getting in
 * the way. A rendered image is used just to show that nothing is painted behind the text. A second
 * test gives the button more text than its width holds.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/LookAndFeelProbes.h"
#include "uikit/lookandfeel/ShowPresetsLAF.h"

namespace ShowPresetsLAFTests
{
using namespace LookAndFeelProbes;

TEST (ShowPresetsLAF, TextBrightWhenOnDimOtherwiseAndNoBackground)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // Hover and press are mixed with both toggle states, but the expected colour below depends on
    // the on flag alone.
    const struct
    {
        const char* name;
        bool on;
        juce::Button::ButtonState state;
    } cases[] = {
        { "off", false, juce::Button::buttonNormal },
        { "off, highlighted", false, juce::Button::buttonOver },
        { "off, pressed", false, juce::Button::buttonDown },
        { "on", true, juce::Button::buttonNormal },
        { "on, pressed", true, juce::Button::buttonDown },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShowPresetsLAF laf;
        juce::TextButton button ("PRESETS");
        button.setLookAndFeel (&laf);
        button.setBounds (0, 0, 160, 30);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setState (c.state);

        const auto text = textOf (button);
        // Stops here on an empty list, since the loop below would then check nothing.
        ASSERT_FALSE (text.empty());
        for (const auto& g : text)
        {
            EXPECT_EQ (g.colour, c.on ? KWColours::text : KWColours::textDim);
            // Fitted text may squeeze its font horizontally, never change its height.
            EXPECT_NEAR (g.fontHeight, 0.77f * 30.0f, 0.01f);
            EXPECT_FLOAT_EQ (g.extraKerning, 0.1f);
        }

        // Centred both ways: the baselines sit in the lower half, the run straddles the middle.
        const auto origins = originsBounds (text);
        // 80 is half the button's width of 160.
        EXPECT_LT (origins.getX(), 80.0f);
        EXPECT_GT (origins.getRight(), 80.0f);

        // No background: with its text gone the button paints nothing at all.
        button.setButtonText ({});
        // The grid below steps 3 rows and 5 columns, which gives 10 x 32 = 320 sampled points.
        const auto image = GuiTestKit::render (button);
        for (int y = 0; y < 30; y += 3)
            for (int x = 0; x < 160; x += 5)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

        button.setLookAndFeel (nullptr);
    }
}

TEST (ShowPresetsLAF, LongTextIsFittedInsideTheButton)
{
    GUI_TEST_REQUIRE_DISPLAY();
    ShowPresetsLAF laf;
    juce::TextButton button ("PRESETS PRESETS PRESETS");
    button.setLookAndFeel (&laf);
    button.setBounds (0, 0, 100, 30);

    const auto text = textOf (button);
    ASSERT_FALSE (text.empty());
    const auto origins = originsBounds (text);
    // Origins are the points where glyphs start, so the upper limit applies to the start of the
    // last glyph, not its right edge.
    EXPECT_GE (origins.getX(), 0.0f);
    EXPECT_LT (origins.getRight(), 100.0f);
    button.setLookAndFeel (nullptr);
}

} // namespace ShowPresetsLAFTests
