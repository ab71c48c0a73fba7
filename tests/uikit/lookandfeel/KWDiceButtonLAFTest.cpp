/*
 * Renders the dice button through a small fixture and samples its face and glyph. Between them the
 * tests cover a button wider than it is high, the enabled, held and disabled states, and the
 * outlined and filled variants.
 */
#include <gtest/gtest.h>

#include "KWButtonLAFTestUtils.h"
#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWDiceButtonLAF.h"

namespace KWDiceButtonLAFTests
{
using namespace LAFTestUtils;

// Ties a look, a parent and a button together for one test. The look is declared first and so
// destroyed last, and the destructor detaches it from the button before any member goes. The
// parent is there so that a test can disable the button through it.
struct DiceFixture
{
    DiceFixture (bool withGlyph, bool filled, int w = 80, int h = 40)
        : laf (withGlyph, filled)
    {
        parent.setSize (w, h);
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, w, h);
        button.setLookAndFeel (&laf);
    }
    ~DiceFixture() { button.setLookAndFeel (nullptr); }

    KWDiceButtonLAF laf;
    juce::Component parent;
    juce::TextButton button;
};

TEST (KWDiceButtonLAF, WideButtonDrawsACentredSquareFace)
{
    GUI_TEST_REQUIRE_DISPLAY();
    DiceFixture f (false, false, 80, 40);
    const auto image = GuiTestKit::render (f.button);
    // Square of side 40 at x = 20: nothing left and right of it, a disc inside it.
    EXPECT_EQ (countPainted (image, { 0, 0, 19, 40 }), 0);
    // The square ends at x = 60, so the strip from 61 to 79 must stay empty.
    EXPECT_EQ (countPainted (image, { 61, 0, 19, 40 }), 0);
    EXPECT_GT (image.getPixelAt (40, 20).getAlpha(), 250);
    EXPECT_EQ (image.getPixelAt (21, 1).getAlpha(), 0); // outside the circle's corner
    EXPECT_GT (image.getPixelAt (22, 20).getAlpha(), 0);
}

TEST (KWDiceButtonLAF, DisabledButtonOrParentShowsTheDarkRingedFace)
{
    GUI_TEST_REQUIRE_DISPLAY();
    DiceFixture f (false, false, 40, 40);
    const auto enabled = GuiTestKit::render (f.button).getPixelAt (20, 20);
    EXPECT_FALSE (near (enabled, KWColours::panelDark, 20));

    f.button.setState (juce::Button::buttonDown);
    const auto down = GuiTestKit::render (f.button).getPixelAt (20, 20);
    EXPECT_GT (down.getGreen(), enabled.getGreen()); // highlighted while held
    f.button.setState (juce::Button::buttonNormal);

    f.button.setEnabled (false);
    EXPECT_TRUE (near (GuiTestKit::render (f.button).getPixelAt (20, 20), KWColours::panelDark, 2));
    // Enabled again, so that the next check depends on the parent alone; in JUCE a component
    // counts as disabled while its parent is.
    f.button.setEnabled (true);

    f.parent.setEnabled (false);
    EXPECT_TRUE (near (GuiTestKit::render (f.button).getPixelAt (20, 20), KWColours::panelDark, 2));
}

TEST (KWDiceButtonLAF, PadsButtonShowsItsGlyphInEveryState)
{
    GUI_TEST_REQUIRE_DISPLAY();
    const struct
    {
        const char* name;
        bool filled;
        juce::Colour glyph;
    } cases[] = { { "outlined", false, juce::Colour (0xff5c59aa) }, { "filled", true, KWColours::white } };

    for (const auto& c : cases)
    {
        DiceFixture f (true, c.filled, 100, 100);
        // The glyph covers the centred square of 35 % of the side.
        const juce::Rectangle<int> glyphBox (33, 33, 34, 34);

        for (const bool enabled : { true, false })
        {
            SCOPED_TRACE (juce::String (c.name) + (enabled ? " enabled" : " disabled"));
            f.button.setEnabled (enabled);
            const auto image = GuiTestKit::render (f.button);
            EXPECT_GT (countNear (image, glyphBox, c.glyph, 12), 50);
            // The strip above the glyph must hold none of its colour, so a glyph drawn too large
            // fails here.
            EXPECT_EQ (countNear (image, { 0, 0, 100, 30 }, c.glyph, 12), 0);
        }

        // The loop's last pass leaves the button disabled, so this is the disabled face, sampled
        // at y = 15, above the glyph.
        const auto image = GuiTestKit::render (f.button);
        // The outlined face is the dark disc; the filled one the accent gradient.
        EXPECT_EQ (near (image.getPixelAt (50, 15), KWColours::panelDark, 3), ! c.filled);
    }
}

} // namespace KWDiceButtonLAFTests
