/*
 * Draws the look in both toggle states, checking the face by pixels and the label by recorded
 * glyphs. The rendered button has no text, so its centre pixel shows the plain inlay and not a
 * letter. A second, labelled button goes through the text drawing alone.
 */
#include <gtest/gtest.h>

#include "KWButtonLAFTestUtils.h"
#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/ArpModeButtonLAF.h"

namespace ArpModeButtonLAFTests
{
using namespace LAFTestUtils;

TEST (ArpModeButtonLAF, SurfaceCellWithAccentInlayWhileOn)
{
    GUI_TEST_REQUIRE_DISPLAY();
    ArpModeButtonLAF laf;
    juce::TextButton button;
    button.setSize (120, 40);
    button.setLookAndFeel (&laf);

    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        button.setToggleState (on, juce::dontSendNotification);
        const auto image = GuiTestKit::render (button);
        EXPECT_EQ (image.getPixelAt (60, 20), on ? KWColours::accent : KWColours::surface);
        // Between the cell's edge (inset 1.2 px) and the inlay (a further 1.9 px) the surface shows.
        EXPECT_EQ (image.getPixelAt (60, 2), KWColours::surface);
        // The cell starts 1.2 px in, so the column at x = 0 stays clear.
        EXPECT_EQ (image.getPixelAt (0, 20).getAlpha(), 0);

        juce::TextButton labelled ("UP");
        labelled.setSize (120, 40);
        labelled.setToggleState (on, juce::dontSendNotification);
        juce::Image text (juce::Image::ARGB, 120, 40, true);
        GlyphRecorder recorder (text);
        // Drawing through the recorder gives the exact colour and height of each glyph, which
        // anti-aliased pixels could not.
        juce::Graphics g (recorder);
        laf.drawButtonText (g, labelled, false, false);
        EXPECT_TRUE (recorder.allGlyphsIn (on ? KWColours::text : KWColours::textDim));
        EXPECT_NEAR (recorder.glyphHeights.front(), 12.0f, 0.01f);
    }
    button.setLookAndFeel (nullptr);
}

} // namespace ArpModeButtonLAFTests
