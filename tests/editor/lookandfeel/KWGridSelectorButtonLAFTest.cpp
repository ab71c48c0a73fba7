/*
 * Renders a toggle button through the grid selector look and checks fill, outline, rounded corners
 * and caption. Colours are read from the pixels of a rendered image, while caption colour and size
 * come from a GlyphRecorder that notes the glyphs drawn through it. The look draws the caption in
 * drawButtonBackground, so that one call is enough for the recorder.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "KWButtonLAFTestUtils.h"
#include "editor/KWColours.h"
#include "editor/KWFonts.h"
#include "editor/lookandfeel/KWGridSelectorButtonLAF.h"
#include "helpers/GuiTestKit.h"

namespace KWGridSelectorButtonLAFTests
{
using namespace LAFTestUtils;

TEST (KWGridSelectorButtonLAF, CellColoursTextAndOutlineFollowTheState)
{
    GUI_TEST_REQUIRE_DISPLAY();
    const struct
    {
        const char* name;
        int fontPercent;
        bool dark;
        juce::Colour off, on;
    } grids[] = {
        { "note presets", 40, false, juce::Colour (0xff32305d), KWColours::gridButton },
        { "rhythmic presets", 27, true, KWColours::gridButton, KWColours::panelDark },
    };

    for (const auto& grid : grids)
    {
        KWGridSelectorButtonLAF laf (grid.fontPercent, grid.dark);
        juce::TextButton button ("12");
        button.setSize (100, 50);
        button.setLookAndFeel (&laf);

        const struct
        {
            const char* name;
            bool on, down;
        } states[] = { { "off", false, false }, { "down", false, true }, { "on", true, false } };

        for (const auto& s : states)
        {
            SCOPED_TRACE (juce::String (grid.name) + " " + s.name);
            // A cell counts as lit while it is toggled on or held down, and both states share one
            // set of colours.
            const auto lit = s.on || s.down;
            button.setToggleState (s.on, juce::dontSendNotification);
            button.setState (s.down ? juce::Button::buttonDown : juce::Button::buttonNormal);

            const auto image = GuiTestKit::render (button);
            // Row 7 lies below the outline and above the caption, which is at most 20 pixels high
            // in the middle of 50, so this pixel shows the plain fill.
            EXPECT_EQ (image.getPixelAt (50, 7), lit ? grid.on : grid.off);
            // The outline runs just inside the top edge only while lit.
            EXPECT_EQ (near (image.getPixelAt (50, 1), lit ? grid.on : grid.off, 8), ! lit);
            // Rounded corners (0.155 h) leave the very corner clear.
            EXPECT_LT (image.getPixelAt (0, 49).getAlpha(), 128);

            juce::Image text (juce::Image::ARGB, 100, 50, true);
            GlyphRecorder recorder (text);
            juce::Graphics g (recorder);
            // The fill colour passed in is transparent: the look takes its colours from its own
            // settings and the button's state, not from this argument.
            laf.drawButtonBackground (g, button, {}, false, s.down);
            EXPECT_TRUE (recorder.allGlyphsIn (lit ? KWColours::text : KWColours::textDim));
            // The font height is a percentage of the cell's height: 40 gives 20 pixels and 27
            // gives 13.5.
            EXPECT_NEAR (recorder.glyphHeights.front(), (float) grid.fontPercent * 50.0f / 100.0f, 0.01f);
        }

        button.setState (juce::Button::buttonNormal);
        // The button does not own the look, so it lets go of it before both go out of scope.
        button.setLookAndFeel (nullptr);
    }
}

TEST (KWGridSelectorButtonLAF, ACaptionTooWideForItsCellIsDrawnSmallerNotCutOff)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWGridSelectorButtonLAF laf (40, false);
    // "I  VI  VII" in a cell of a 1024 x 768 editor's note presets grid.
    juce::TextButton button ("I  VI  VII");
    button.setSize (77, 75);
    button.setLookAndFeel (&laf);

    juce::Image image (juce::Image::ARGB, 77, 75, true);
    GlyphRecorder recorder (image);
    juce::Graphics g (recorder);
    laf.drawButtonBackground (g, button, {}, false, false);

    juce::Array<int> dot;
    juce::Array<float> xs;
    // Glyph numbers belong to a typeface, so the full stop is looked up in the bold font; finding
    // its number among the recorded glyphs would reveal an ellipsis.
    fontBold (30.0f, 0.1f).getGlyphPositions (".", dot, xs);
    ASSERT_FALSE (dot.isEmpty());

    // I, VI and VII make six letters; the spaces between them are not counted.
    EXPECT_EQ (recorder.glyphNumbers.size(), 6u) << "every letter, no ellipsis";
    EXPECT_EQ (std::count (recorder.glyphNumbers.begin(), recorder.glyphNumbers.end(), dot[0]), 0);
    // The full size would be 40 percent of 75, which is 30 pixels.
    EXPECT_LT (recorder.glyphHeights.front(), 0.4f * 75.0f);

    // A caption that fits keeps the look's size.
    button.setButtonText ("12");
    // A new recorder is needed because front() of the first one would still be a glyph of the long
    // caption.
    GlyphRecorder fitting (image);
    juce::Graphics g2 (fitting);
    laf.drawButtonBackground (g2, button, {}, false, false);
    EXPECT_NEAR (fitting.glyphHeights.front(), 30.0f, 0.01f);
    button.setLookAndFeel (nullptr);
}

} // namespace KWGridSelectorButtonLAFTests
