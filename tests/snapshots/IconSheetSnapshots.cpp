/*
 * Draws every entry of the icon table into a labelled grid and writes the sheet at two icon sizes.
 * drawSheet works out the tiles, rows and image size from the icon side and the number of entries,
 * so a new icon needs no change here.
 */
#include <gtest/gtest.h>

#include "snapshots/SnapshotWriter.h"
#include "tests/uikit/IconTable.h"

namespace IconSheetSnapshots
{
using IconTable::icons;

/** Every icon at iconSide pixels, both variants side by side and labelled. */
juce::Image drawSheet (int iconSide)
{
    constexpr int columns = 4;
    const int labelHeight = 16;
    // Four icon sides plus margins leave room for the widest cell. The minimum keeps space for the
    // label: a side of 48 gives 212, raised to 220, while 144 gives 596.
    const int tileW = juce::jmax (4 * iconSide + 20, 220), tileH = iconSide + labelHeight + 16;
    // Rounds up, so a partly filled last row still counts: 8 icons need 2 rows, 9 need 3.
    const int rows = ((int) icons().size() + columns - 1) / columns;

    juce::Image sheet (juce::Image::ARGB, columns * tileW, rows * tileH, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff373664));

    for (size_t i = 0; i < icons().size(); ++i)
    {
        const auto& icon = icons()[i];
        // The icons fill the grid row by row: index 5 lands in column 1 of row 1, both counted
        // from 0.
        const juce::Rectangle<int> tile ((int) (i % columns) * tileW, (int) (i / columns) * tileH, tileW, tileH);

        g.setColour (juce::Colour (0xff8685be));
        g.drawRect (tile);
        g.setColour (juce::Colours::white);
        g.setFont (12.0f);
        g.drawText (icon.name, tile.withHeight (labelHeight).reduced (4, 0), juce::Justification::centredLeft);

        // The first pass draws the true variant and the second the false one. An icon without two
        // variants is drawn once, as true.
        for (int v = 0; v < (icon.twoVariants ? 2 : 1); ++v)
        {
            const bool which = v == 0;
            // A wide drawing (the logo) gets a wide cell, up to four icon sides.
            const auto cellW = icon.twoVariants ? (float) iconSide
                                                : (float) iconSide * juce::jlimit (1.0f, 4.0f, icon.width / icon.height);
            // A second variant starts one icon side plus 10 further right; with a side of 48 the
            // cells begin 10 and 58 + 10 = 68 pixels into the tile.
            const juce::Rectangle<float> cell ((float) (tile.getX() + 10 + v * (iconSide + 10)),
                                               (float) (tile.getY() + labelHeight + 6),
                                               cellW,
                                               (float) iconSide);

            // A drawing that is dark in its false variant would hardly show on the dark sheet, so
            // it gets a light patch. Its 3 pixels of border stay inside the 10 pixel gap to the
            // first cell.
            if (! which && icon.darkWhenFalse)
            {
                g.setColour (juce::Colour (0xffc9c8e0));
                g.fillRect (cell.expanded (3.0f));
            }

            icon.get (which)->drawWithin (g, cell, juce::RectanglePlacement::centred, 1.0f);
        }
    }

    return sheet;
}

// icons.png: every icon at about its size in the interface; icons-large.png: three times larger.
TEST (SnapshotIcons, SheetOfEveryIcon)
{
    EXPECT_TRUE (SnapshotWriter::write (drawSheet (48), "icons"));
    EXPECT_TRUE (SnapshotWriter::write (drawSheet (144), "icons-large"));
}

} // namespace IconSheetSnapshots
