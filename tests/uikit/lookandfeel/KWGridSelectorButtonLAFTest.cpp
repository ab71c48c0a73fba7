/*
 * Checks the look of grid cells at three levels: one 100 x 50 button in both configurations, one
 * narrow cell with a long caption, and the 36 preset cells of a real editor at three sizes. Fill,
 * outline and corners are read from rendered pixels. Captions are measured by calling
 * drawButtonBackground with a GlyphRecorder, because this look draws its caption there. A cell
 * counts as lit while it is toggled on or held down.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "KWButtonLAFTestUtils.h"
#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "panels/overlays/KWNotePresetsPanel.h"
#include "panels/overlays/KWRhythmicPresetsPanel.h"
#include "processor/KWProcessor.h"
#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/lookandfeel/KWGridSelectorButtonLAF.h"

namespace KWGridSelectorButtonLAFTests
{
using namespace LAFTestUtils;

TEST (KWGridSelectorButtonLAF, CellColoursTextAndOutlineFollowTheState)
{
    GUI_TEST_REQUIRE_DISPLAY();
    const struct
    {
        // fontPercent is the caption height as a percentage of the cell height: at 50 px, 40 gives
        // 20 px and 27 gives 13.5 px. The two grids share one colour in opposite roles: gridButton
        // is the lit fill of the first and the unlit fill of the second.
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
            const auto lit = s.on || s.down;
            button.setToggleState (s.on, juce::dontSendNotification);
            button.setState (s.down ? juce::Button::buttonDown : juce::Button::buttonNormal);

            const auto image = GuiTestKit::render (button);
            // Row 7 lies below the outline and above the centred caption, which at 20 px covers
            // about rows 15 to 35, so this pixel is pure fill.
            EXPECT_EQ (image.getPixelAt (50, 7), lit ? grid.on : grid.off);
            // The outline runs just inside the top edge only while lit.
            EXPECT_EQ (near (image.getPixelAt (50, 1), lit ? grid.on : grid.off, 8), ! lit);
            // Rounded corners (0.155 h) leave the very corner clear.
            EXPECT_LT (image.getPixelAt (0, 49).getAlpha(), 128);

            juce::Image text (juce::Image::ARGB, 100, 50, true);
            GlyphRecorder recorder (text);
            juce::Graphics g (recorder);
            // The pressed state reaches the look as an argument here, while the toggle state is
            // read from the button.
            laf.drawButtonBackground (g, button, {}, false, s.down);
            EXPECT_TRUE (recorder.allGlyphsIn (lit ? KWColours::text : KWColours::textDim));
            EXPECT_NEAR (recorder.glyphHeights.front(), (float) grid.fontPercent * 50.0f / 100.0f, 0.01f);
        }

        button.setState (juce::Button::buttonNormal);
        button.setLookAndFeel (nullptr);
    }
}

TEST (KWGridSelectorButtonLAF, ACaptionTooWideForItsCellIsDrawnSmallerNotCutOff)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWGridSelectorButtonLAF laf (40, false);
    // "I  VI  VII" in a cell of a 1024 x 768 editor's note presets grid.
    juce::TextButton button ("I  VI  VII");
    // At 75 px high the nominal caption height is 40 % of 75 = 30 px, too large for this text in a
    // width of 77 px.
    button.setSize (77, 75);
    button.setLookAndFeel (&laf);

    juce::Image image (juce::Image::ARGB, 77, 75, true);
    GlyphRecorder recorder (image);
    juce::Graphics g (recorder);
    laf.drawButtonBackground (g, button, {}, false, false);

    // Looks up the glyph number of a full stop in the bold font, so that an ellipsis made of dots
    // can be told from the caption's own letters.
    juce::Array<int> dot;
    juce::Array<float> xs;
    fontBold (30.0f, 0.1f).getGlyphPositions (".", dot, xs);
    ASSERT_FALSE (dot.isEmpty());

    EXPECT_EQ (recorder.glyphNumbers.size(), 6u) << "every letter, no ellipsis";
    EXPECT_EQ (std::count (recorder.glyphNumbers.begin(), recorder.glyphNumbers.end(), dot[0]), 0);
    EXPECT_LT (recorder.glyphHeights.front(), 0.4f * 75.0f);

    // A caption that fits keeps the look's size.
    button.setButtonText ("12");
    // A new recorder is needed because the first still holds the shrunken heights, and front()
    // would return one of those.
    GlyphRecorder fitting (image);
    juce::Graphics g2 (fitting);
    laf.drawButtonBackground (g2, button, {}, false, false);
    EXPECT_NEAR (fitting.glyphHeights.front(), 30.0f, 0.01f);
    button.setLookAndFeel (nullptr);
}

TEST (KWGridSelectorButtonLAF, EveryCaptionOfBothGridsKeepsClearOfItsCellsEdgesAtEveryEditorSize)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // All three sizes have the same 4:3 shape, so what changes between them is scale and the
    // rounding of cell bounds.
    const struct
    {
        const char* name;
        int width, height;
    } sizes[] = { { "smallest", 256, 192 }, { "default", 1024, 768 }, { "largest", 3072, 2304 } };

    // A little less than the look keeps, for the renderer's snapping of glyphs to whole pixels.
    const auto margin = 0.07f;

    for (const auto& size : sizes)
    {
        // The callback stores the wanted bounds in the processor's manager. The two asserts below
        // confirm that the editor took them; otherwise the cells would be measured at some other
        // size under the wrong name.
        GuiTestKit::TestEditor t (GuiTestKit::Variant::plugin, [&size] (KWProcessor& p)
                                  { p.manager.editorBounds.setValue ({ 0, 0, size.width, size.height }, KWWriteFlags::notifyOnly); });
        ASSERT_EQ (t.editor().getWidth(), size.width);
        ASSERT_EQ (t.editor().getHeight(), size.height);

        std::vector<juce::TextButton*> cells;
        // Collects 18 cells from each grid. The pointers refer to buttons owned by this editor, so
        // the list is rebuilt for each size and must not outlive t.
        for (int i = 0; i < 18; ++i)
        {
            cells.push_back (&t.mainView().getNotePresetsPanel().getPresetButton (i));
            cells.push_back (&t.mainView().getRhythmicPresetsPanel().getFactoryButton (i));
        }

        for (auto* cell : cells)
        {
            const auto caption = cell->getButtonText();
            SCOPED_TRACE (juce::String (size.name) + " \"" + caption + "\" in " + cell->getLocalBounds().toString());
            ASSERT_FALSE (caption.trim().isEmpty());
            // The drawing below goes through whatever look the cell has, so the test first makes
            // sure that it is the one under test.
            ASSERT_NE (dynamic_cast<KWGridSelectorButtonLAF*> (&cell->getLookAndFeel()), nullptr);

            const auto w = cell->getWidth();
            const auto h = cell->getHeight();
            ASSERT_GT (w, 0);
            ASSERT_GT (h, 0);
            // The inset follows the shorter side: a 77 x 75 cell keeps 0.07 * 75 = 5.25 px free on
            // each edge.
            const auto inside = cell->getLocalBounds().toFloat().reduced (margin * (float) juce::jmin (w, h));

            // Lit and unlit: the caption is drawn through the cell's own look, as it paints.
            for (const auto lit : { false, true })
            {
                cell->setToggleState (lit, juce::dontSendNotification);
                juce::Image image (juce::Image::ARGB, w, h, true);
                GlyphRecorder recorder (image);
                juce::Graphics g (recorder);
                cell->getLookAndFeel().drawButtonBackground (g, *cell, {}, false, false);

                size_t inked = 0;
                for (const auto& glyph : recorder.glyphBounds)
                {
                    // Glyphs without ink, such as spaces, have no bounds to check and must not
                    // count as letters.
                    if (glyph.isEmpty())
                        continue;
                    ++inked;
                    EXPECT_TRUE (inside.contains (glyph)) << "glyph " << glyph.toString() << " outside " << inside.toString();
                }

                // The position check alone would pass for a caption with letters missing, so the
                // number of inked glyphs is compared with the caption's length without spaces.
                EXPECT_EQ (inked, (size_t) caption.removeCharacters (" ").length()) << "every letter drawn, no ellipsis";
            }

            cell->setToggleState (false, juce::dontSendNotification);
        }
    }
}

} // namespace KWGridSelectorButtonLAFTests
