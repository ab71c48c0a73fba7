/*
 * Shows the preset button in a 700 x 200 host and checks its looks, partly by sampling rendered
 * pixels and partly by reading back the glyphs of its text. Each test builds its own Fixture,
 * which names and shows the button, then changes the toggle state, the text or the mouse state and
 * looks at the result. Sample points and expected font sizes are fractions of the button's width
 * and height, so they follow the bounds given in the Fixture.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "panels/sequencer/KWRhythmicPresetButton.h"
#include "tests/uikit/lookandfeel/LookAndFeelProbes.h"
#include "tests/uikit/widgets/WidgetTestHost.h"
#include "uikit/KWColours.h"

namespace KWRhythmicPresetButtonTests
{
struct Fixture
{
    Fixture()
    {
        button.setButtonText ("POP #1");
        host.show (button, { 20, 20, 600, 100 });
    }

    /** Centre of the square the right glyph fills. */
    juce::Point<int> glyphCentre() const
    {
        const auto W = (float) button.getWidth();
        const auto H = (float) button.getHeight();
        // For the 600 x 100 button the square starts at (487.2, 33) and measures 53 x 34, so the
        // centre comes to about (513, 50) in the button's own coordinates.
        return juce::Rectangle<float> (0.812f * W, 0.33f * H, 0.53f * H, 0.34f * H).getCentre().toInt();
    }

    // The host is declared before the button, so the button is destroyed first and leaves its
    // parent while that still exists.
    WidgetTestHost host { 700, 200 };
    KWRhythmicPresetButton button;
};

// Exact comparison without a tolerance. The loop bounds come from a, so both pictures must have
// the same size, as two renders of one unresized button do.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

TEST (KWRhythmicPresetButton, TheRightGlyphIsACrossWhileOnAndBarsWhileOff)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    const auto at = f.glyphCentre();

    EXPECT_TRUE (LookAndFeelProbes::colourIs (GuiTestKit::render (f.button), at.x, at.y, KWColours::accent, 12)) << "the menu's middle bar";

    f.button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (LookAndFeelProbes::colourIs (GuiTestKit::render (f.button), at.x, at.y, KWColours::alert, 12)) << "the cross's middle";

    // The pill's own face between the glyph and the edge.
    EXPECT_TRUE (LookAndFeelProbes::colourIs (GuiTestKit::render (f.button), f.button.getWidth() / 2, 3 * f.button.getHeight() / 4 + 2, KWColours::panelDark, 3));
}

TEST (KWRhythmicPresetButton, NameIsWrittenBetweenTheGlyphsAndShortenedWhenTooLong)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    const auto H = (float) f.button.getHeight();
    const auto area = KWRhythmicPresetButton::textArea (f.button.getLocalBounds().toFloat());

    const auto shortText = LookAndFeelProbes::textOf (f.button);
    ASSERT_EQ (shortText.size(), 5u) << "P, O, P, #, 1 (the space draws no glyph)";
    for (const auto& g : shortText)
    {
        EXPECT_EQ (g.colour, KWColours::text);
        EXPECT_NEAR (g.fontHeight, 0.4f * H, 0.01f);
        EXPECT_NEAR (g.extraKerning, 0.1f, 1.0e-4f);
    }
    const auto centre = LookAndFeelProbes::originsBounds (shortText).getCentreX();
    EXPECT_NEAR (centre, area.getCentreX(), 0.1f * area.getWidth()) << "centred between the glyphs";

    const juce::String longName ("A RHYTHM WITH A NAME FAR TOO LONG FOR THE BUTTON");
    f.button.setButtonText (longName);
    const auto longText = LookAndFeelProbes::textOf (f.button);
    ASSERT_FALSE (longText.empty());
    // Spaces draw no glyph, so they are taken out of the count: the full name would give 38
    // glyphs, and fewer means that the text was cut.
    EXPECT_LT (longText.size(), (size_t) longName.removeCharacters (" ").length()) << "shortened with an ellipsis";
    const auto spread = LookAndFeelProbes::originsBounds (longText);
    EXPECT_GE (spread.getX(), area.getX());
    EXPECT_LE (spread.getRight(), area.getRight());
}

TEST (KWRhythmicPresetButton, HoverAndPressDrawTheSame)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    const auto normal = GuiTestKit::render (f.button);

    for (const auto state : { juce::Button::buttonOver, juce::Button::buttonDown })
    {
        f.button.setState (state);
        EXPECT_TRUE (sameImages (normal, GuiTestKit::render (f.button))) << (int) state;
    }
}

} // namespace KWRhythmicPresetButtonTests
