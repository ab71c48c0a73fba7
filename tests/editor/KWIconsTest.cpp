/*
 * Checks the drawings that the icon getters return: where they sit, what they paint, which colours
 * they show and how they are kept between calls. A single static table drives all the tests but
 * the bitmap one: each row pairs a getter with its view box and expected colours, and the tests
 * loop over the rows, render into ARGB images and inspect the pixels. Getters keep their drawings
 * and a process-wide counter records how many were made, so the counting test has to allow for
 * tests that ran before it. The last test writes contact sheets for the eye and is skipped unless
 * an environment variable names a folder.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "editor/KWIcons.h"

namespace KWIconsTests
{
using Getter = const juce::Drawable* (*) (bool);

// One row of the table. The view box must match the drawing's own units, since every scale below
// is derived from it, and the boxes range from 0.543 by 0.689 to 1920 by 1200.
struct Icon
{
    const char* name;
    Getter get;
    // When false, the getter ignores its bool: both values must give the same pointer, one drawing
    // is counted instead of two, and falseColours is not read.
    bool twoVariants;
    float width, height; // the drawing's view box
    std::vector<juce::uint32> colours; // opaque colours each variant must show: true first
    std::vector<juce::uint32> falseColours;
    bool darkWhenFalse = false; // shown on a light tile in the snapshot sheet
};

// The getter is a template argument, not a captured value, so each instance is an ordinary
// function whose address fits Getter. That lets getters without a parameter share the table with
// those that take a bool.
template <const juce::Drawable* (*single)()>
const juce::Drawable* one (bool)
{
    return single();
}

// The table is built on the first call and shared from then on, so references to its rows stay
// valid for the whole run. Building it only stores function addresses; no getter is called and the
// drawing counter stays where it was.
const std::vector<Icon>& icons()
{
    static const std::vector<Icon> table {
        { "iconRingWithGlow", one<iconRingWithGlow>, false, 467.0f, 467.0f, {}, {} },
        { "iconDiceSequencer", one<iconDiceSequencer>, false, 1920.0f, 1200.0f, { 0xff373664, 0xff815bf4 }, {} },
        { "iconDice4Control", one<iconDice4Control>, false, 1920.0f, 1200.0f, { 0xff2b2850, 0xff815bf4 }, {} },
        { "iconDice3Control", one<iconDice3Control>, false, 1920.0f, 1200.0f, { 0xff2b2850, 0xff815bf4 }, {} },
        { "iconDice2Control", one<iconDice2Control>, false, 1920.0f, 1200.0f, { 0xff2b2850, 0xff815bf4 }, {} },
        { "iconDiceGlobal", one<iconDiceGlobal>, false, 1920.0f, 1200.0f, { 0xff2b2850, 0xff815bf4 }, {} },
        { "iconDropDownArrowDown", one<iconDropDownArrowDown>, false, 100.0f, 100.0f, { 0xff5c59aa }, {} },
        { "iconDropDownArrowUp", one<iconDropDownArrowUp>, false, 100.0f, 100.0f, { 0xff5c59aa }, {} },
        { "imageStepGlow", one<imageStepGlow>, false, 315.0f, 300.0f, {}, {} },
        { "iconArrowFillUp", one<iconArrowFillUp>, false, 50.0f, 50.0f, { 0xff815bf4 }, {} },
        { "iconArrowFillDown", one<iconArrowFillDown>, false, 50.0f, 50.0f, { 0xff815bf4 }, {} },
        { "iconMidiSocket", iconMidiSocket, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xfffffffe } },
        { "iconKeyboardArrowRight", iconKeyboardArrowRight, true, 0.543f, 0.689f, { 0xff6e6cb2 }, { 0xff3a386b, 0xff504d8e }, true },
        { "iconKeyboardArrowLeft", iconKeyboardArrowLeft, true, 0.543f, 0.689f, { 0xff6f6db3 }, { 0xff3a386b, 0xff504d8e }, true },
        { "iconDelete", iconDelete, true, 512.0f, 512.0f, { 0xffebebeb }, { 0xff8783a8 } },
        { "iconDrag", iconDrag, true, 1024.0f, 1024.0f, { 0xffebebeb }, { 0xff8783a8 } },
        { "iconHuman", iconHuman, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff57557d } },
        { "iconRobot", iconRobot, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff57557d } },
        { "iconChevronRight", iconChevronRight, true, 15.22f, 25.14f, { 0xff925cfc }, { 0xff5c59aa } },
        { "iconChevronLeft", iconChevronLeft, true, 15.22f, 25.14f, { 0xff925cfc }, { 0xff5c59aa } },
        { "iconSequencerArrowRight", iconSequencerArrowRight, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff5c59aa } },
        { "iconSequencerArrowLeft", iconSequencerArrowLeft, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff5c59aa } },
        { "iconInfinity", iconInfinity, true, 100.0f, 100.0f, { 0xff815bf4 }, { 0xff5c59aa } },
        { "iconChordsCount", one<iconChordsCount>, false, 80.0f, 80.0f, { 0xff815bf4 }, {} },
        { "iconHiHat", one<iconHiHat>, false, 64.0f, 64.0f, { 0xff925cfc }, {} },
        { "iconCloseAlert", one<iconCloseAlert>, false, 27.0f, 27.0f, { 0xffff4576 }, {} },
        { "iconClose", iconClose, true, 27.0f, 27.0f, { 0xff925cfc }, { 0xff8783a8 } },
        { "iconCopy", iconCopy, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff8783a8 } },
        { "iconMenu", one<iconMenu>, false, 100.0f, 100.0f, { 0xff815bf4 }, {} },
        { "iconPadShapeWide", one<iconPadShapeWide>, false, 143.93f, 75.14f, { 0xffffffff }, {} },
        { "iconPadShapeTall", one<iconPadShapeTall>, false, 152.07f, 412.47f, { 0xffffffff }, {} },
        { "iconPads", iconPads, true, 90.0f, 90.0f, { 0xff5c59aa }, { 0xffffffff } },
        { "iconUndoSmall", iconUndoSmall, true, 169.0f, 86.0f, { 0xffeeeeee }, { 0xff5c59aa } },
        { "iconLock", iconLock, true, 512.0f, 512.0f, { 0xffeeeeee }, { 0xff5c59aa } },
        { "iconInfinitySmall", iconInfinitySmall, true, 100.0f, 100.0f, { 0xffeeeeee }, { 0xff5c59aa } },
        { "iconSearch", iconSearch, true, 100.0f, 100.0f, { 0xffeeeeee }, { 0xff5c59aa } },
        { "iconTrigger", iconTrigger, true, 100.0f, 100.0f, { 0xff925cfc }, { 0xff5c59aa } },
        { "iconTriggerLight", iconTriggerLight, true, 100.0f, 100.0f, { 0xffeeeeee }, { 0xff5c59aa } },
        { "iconChevronUp", iconChevronUp, true, 100.0f, 100.0f, { 0xff925cfc }, { 0xff8783a8 } },
        { "iconChevronDown", iconChevronDown, true, 100.0f, 100.0f, { 0xff925cfc }, { 0xff8783a8 } },
        { "iconResize", iconResize, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff8685be } },
        { "iconSettings", iconSettings, true, 100.0f, 100.0f, { 0xffeeeeee }, { 0xff8685be } },
        { "iconPresetManager", iconPresetManager, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff8685be } },
        { "iconUndo", iconUndo, true, 100.0f, 100.0f, { 0xffeeeeee }, { 0xff272549 }, true },
        { "iconTempo", one<iconTempo>, false, 42.3f, 40.1f, { 0xffdce1e5 }, {} },
        { "iconLogo", one<iconLogo>, false, 812.0f, 195.333f, { 0xffffffff }, {} },
    };
    return table;
}

// Counts a two-variant row as 2 and any other as 1. With 27 rows of the first kind and 19 of the
// second that makes 27 * 2 + 19 = 73, the total the counter must reach once every getter has been
// called.
int drawingsInTable()
{
    int n = 0;

    for (auto& icon : icons())
        n += icon.twoVariants ? 2 : 1;

    return n;
}

/** Renders a drawing so that its view box fills an image whose longer side is `longerSide`. */
juce::Image render (const juce::Drawable& d, const Icon& icon, int longerSide)
{
    // One factor serves both axes, so the proportions survive. The logo, 812 by 195.333, at a
    // longer side of 160 gets a scale of about 0.197 and an image of 160 by 38 pixels.
    const auto scale = (float) longerSide / juce::jmax (icon.width, icon.height);
    // The lower limit of 1 keeps a very narrow or flat drawing from rounding to an image without
    // pixels.
    const auto w = juce::jmax (1, juce::roundToInt (icon.width * scale));
    const auto h = juce::jmax (1, juce::roundToInt (icon.height * scale));
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    d.draw (g, 1.0f, juce::AffineTransform::scale (scale));
    return image;
}

/** Calls fn (x, y, pixel) for every pixel of an ARGB image (premultiplied, as JUCE keeps it). */
template <typename Fn>
void forEachPixel (const juce::Image& image, Fn&& fn)
{
    // BitmapData maps the pixels for as long as it lives, so fn must not keep a reference to a
    // pixel after this function returns.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < data.height; ++y)
    {
        // Rows may be padded, so each row's start is asked for instead of being computed from the
        // width.
        const auto* line = data.getLinePointer (y);

        // The offset is in bytes, hence the multiplication by pixelStride. The cast holds only for
        // ARGB images; an RGB or single-channel image would be misread.
        for (int x = 0; x < data.width; ++x)
            fn (x, y, *reinterpret_cast<const juce::PixelARGB*> (line + x * data.pixelStride));
    }
}

// Collects the distinct colours of the fully opaque pixels. Antialiased edges are left out because
// their stored channels are premultiplied: half-transparent white is kept with channels near 0x80,
// not 0xff. At alpha 255 the stored and the plain colour are equal, so the result can be compared
// with the table's 0xff... values.
std::set<juce::uint32> opaqueColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;

    forEachPixel (image, [&] (int, int, const juce::PixelARGB& p)
                  {
                      if (p.getAlpha() == 255)
                          colours.insert (p.getInARGBMaskOrder()); });

    return colours;
}

TEST (Icons, EveryGetterReturnsADrawingPlacedByItsViewBox)
{
    // A row added to or removed from the table must change this number too. The assertion stops
    // the test before the loop, so a wrong count is reported by itself.
    ASSERT_EQ (icons().size(), 46u);

    for (auto& icon : icons())
    {
        // Single-drawing getters go through both passes as well; the bool is simply dropped for
        // them.
        for (bool which : { true, false })
        {
            SCOPED_TRACE (juce::String (icon.name) + (which ? " (true)" : " (false)"));
            const auto* d = icon.get (which);
            ASSERT_NE (d, nullptr);

            // The bounds that drawWithin and DrawableButton fit are the whole view box.
            const auto bounds = d->getDrawableBounds();
            // The tolerance follows the size of the box: 0.192 units for a drawing 1920 wide, but
            // only about 0.00007 for the keyboard arrows. A fixed value would be too strict for
            // the one or meaningless for the other.
            const auto tolerance = 1.0e-4f * juce::jmax (icon.width, icon.height);
            EXPECT_NEAR (bounds.getX(), 0.0f, tolerance);
            EXPECT_NEAR (bounds.getY(), 0.0f, tolerance);
            EXPECT_NEAR (bounds.getWidth(), icon.width, tolerance);
            EXPECT_NEAR (bounds.getHeight(), icon.height, tolerance);

            // What it paints is not empty and stays inside the box (one pixel of antialiasing aside).
            constexpr int margin = 20, longerSide = 200;
            const auto scale = (float) longerSide / juce::jmax (icon.width, icon.height);
            const auto w = juce::roundToInt (icon.width * scale), h = juce::roundToInt (icon.height * scale);
            // The image is larger than the box on all sides, so paint that leaves the box lands in
            // the margin and can be counted. A square icon gives 240 by 240 pixels with its box
            // from 20 to 219. Paint more than 20 pixels outside is clipped and goes unseen.
            juce::Image image (juce::Image::ARGB, w + 2 * margin, h + 2 * margin, true);
            {
                juce::Graphics g (image);
                // Scaling comes before the translation, so the margin is measured in pixels. In
                // the other order it would be multiplied by the scale and the box would no longer
                // match the rectangle tested below.
                d->draw (g, 1.0f, juce::AffineTransform::scale (scale).translated ((float) margin, (float) margin));
            }

            const auto inside = juce::Rectangle<int> (margin, margin, w, h).expanded (1);
            int painted = 0, outside = 0;

            forEachPixel (image, [&] (int x, int y, const juce::PixelARGB& p)
                          {
                              // The conditional expression picks which counter to increment. Any
                              // alpha above 0 counts as paint, however faint.
                              if (p.getAlpha() != 0)
                                  ++(inside.contains (x, y) ? painted : outside); });

            // At least a fiftieth of the box must be covered: more than 800 pixels for a square
            // icon, more than 192 for the logo at 200 by 48.
            EXPECT_GT (painted, w * h / 50);
            EXPECT_EQ (outside, 0);
        }
    }
}

// Compares pointers, not looks: a getter that built an equal drawing anew on each call would fail.
// It also checks the twoVariants flag of each row, on which the counting test relies.
TEST (Icons, RepeatedCallsReturnTheSameDrawing)
{
    for (auto& icon : icons())
    {
        SCOPED_TRACE (icon.name);
        EXPECT_EQ (icon.get (true), icon.get (true));
        EXPECT_EQ (icon.get (false), icon.get (false));

        if (icon.twoVariants)
        {
            EXPECT_NE (icon.get (true), icon.get (false));
        }
        else
        {
            EXPECT_EQ (icon.get (true), icon.get (false));
        }
    }
}

TEST (Icons, FirstCallMakesBothVariantsAndLaterCallsMakeNothing)
{
    // Run alone (as ctest does) this test is the first to ask for any icon and sees every first
    // call; after other tests in the same process a getter may already have made its drawings.
    const bool fresh = iconDrawingsMade() == 0;

    // The table is walked by index because the parity of the index decides which bool is asked for
    // first. iconMidiSocket, at index 11, starts with false and iconKeyboardArrowRight, at 12,
    // with true.
    for (size_t i = 0; i < icons().size(); ++i)
    {
        const auto& icon = icons()[i];
        const bool first = i % 2 == 0; // either bool may come first
        SCOPED_TRACE (juce::String (icon.name) + (first ? " true first" : " false first"));

        // The counter must be read before the getter is called, as the difference is the only sign
        // of what that call made.
        const auto before = iconDrawingsMade();
        const auto* drawing = icon.get (first);
        const auto made = iconDrawingsMade() - before;
        const auto expected = icon.twoVariants ? 2 : 1;

        // With drawings left over from earlier tests a getter may make nothing, and only then is
        // the check passed over. Any other number must still be exact: a two-variant getter that
        // makes just one drawing fails here.
        if (fresh || made != 0)
        {
            EXPECT_EQ (made, expected);
        }

        // Asking for the other variant and then again for the first must leave the counter alone,
        // which shows that the first call had already made both.
        const auto afterFirst = iconDrawingsMade();
        EXPECT_NE (icon.get (! first), nullptr);
        EXPECT_EQ (icon.get (first), drawing);
        EXPECT_EQ (iconDrawingsMade(), afterFirst);
    }

    // Holds whether or not the test started fresh, since by now each getter has been called at
    // least once and each drawing may count only once.
    EXPECT_EQ (iconDrawingsMade(), drawingsInTable());
}

TEST (Icons, EachVariantShowsItsOwnColours)
{
    for (auto& icon : icons())
    {
        for (bool which : { true, false })
        {
            // A single drawing is held to the same list for both bools, because its falseColours
            // is empty.
            const auto& expected = (which || ! icon.twoVariants) ? icon.colours : icon.falseColours;
            SCOPED_TRACE (juce::String (icon.name) + (which ? " (true)" : " (false)"));
            const auto found = opaqueColours (render (*icon.get (which), icon, 160));

            // Each listed colour must be present, but further colours are allowed. The match is
            // exact: 0xffffffff would not satisfy the 0xfffffffe listed for iconMidiSocket. An
            // empty list, as both glow bitmaps have, checks nothing here.
            for (auto colour : expected)
                EXPECT_EQ (found.count (colour), 1u) << "missing colour " << juce::String::toHexString ((int) colour);
        }
    }
}

TEST (Icons, BitmapsAreSoftAndFadeOutAtTheirBorder)
{
    for (auto* d : { iconRingWithGlow(), imageStepGlow() })
    {
        const auto bounds = d->getDrawableBounds().toNearestInt();
        // Drawn at its own size without scaling, so the levels read below are those of the bitmap
        // and not the product of resampling.
        juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            juce::Graphics g (image);
            d->draw (g, 1.0f);
        }

        const auto w = image.getWidth(), h = image.getHeight();
        // Three points stand for the border: a corner and the middles of the right and bottom
        // edges. For imageStepGlow, 315 by 300, these are (0, 0), (314, 150) and (157, 299).
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (w - 1, h / 2).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (w / 2, h - 1).getAlpha(), 0);

        // Something clearly visible, and levels between nothing and full (a glow, not a hard edge).
        std::set<int> alphas;
        int maxAlpha = 0;

        // One column through the middle is enough, as it crosses the glow from the top edge to the
        // bottom.
        for (int y = 0; y < h; ++y)
        {
            const auto a = image.getPixelAt (w / 2, y).getAlpha();
            alphas.insert (a);
            maxAlpha = juce::jmax (maxAlpha, (int) a);
        }

        EXPECT_GT (maxAlpha, 150);
        // At least 41 different levels are needed. A hard-edged shape would give 0, 255 and a few
        // antialiased values between them.
        EXPECT_GT (alphas.size(), 40u);
    }
}

//==================================================================================================
// Writes icons.png (every icon at about its size in the interface) and icons-large.png (three
// times larger) into $TONEWISP_SNAPSHOT_DIR, both variants side by side and labelled.
void drawSheet (const juce::File& file, int iconSide)
{
    constexpr int columns = 4;
    const int labelHeight = 16;
    // The tile has room for the widest cell, four icon sides, and is at least 220 wide so that the
    // label fits. A side of 48 gives 220 by 80, a side of 144 gives 596 by 176.
    const int tileW = juce::jmax (4 * iconSide + 20, 220), tileH = iconSide + labelHeight + 16;
    // Rounds up so that a last, partly filled row gets its space: (46 + 3) / 4 = 12 rows.
    const int rows = ((int) icons().size() + columns - 1) / columns;

    juce::Image sheet (juce::Image::ARGB, columns * tileW, rows * tileH, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff373664));

    for (size_t i = 0; i < icons().size(); ++i)
    {
        const auto& icon = icons()[i];
        // Fills row by row: index 5 lands in column 1 of row 1, at (220, 80) on the smaller sheet.
        const juce::Rectangle<int> tile ((int) (i % columns) * tileW, (int) (i / columns) * tileH, tileW, tileH);

        g.setColour (juce::Colour (0xff8685be));
        g.drawRect (tile);
        g.setColour (juce::Colours::white);
        g.setFont (12.0f);
        g.drawText (icon.name, tile.withHeight (labelHeight).reduced (4, 0), juce::Justification::centredLeft);

        for (int v = 0; v < (icon.twoVariants ? 2 : 1); ++v)
        {
            const bool which = v == 0;
            // A wide drawing (the logo) gets a wide cell, up to four icon sides.
            const auto cellW = icon.twoVariants ? (float) iconSide
                                                : (float) iconSide * juce::jlimit (1.0f, 4.0f, icon.width / icon.height);
            // The second variant starts one icon side plus 10 pixels further right. With a side of
            // 48 the cells begin 10 and 68 pixels into the tile.
            const juce::Rectangle<float> cell ((float) (tile.getX() + 10 + v * (iconSide + 10)),
                                               (float) (tile.getY() + labelHeight + 6),
                                               cellW,
                                               (float) iconSide);

            // The light patch goes under the drawing, so it has to be filled first. It reaches 3
            // pixels beyond the cell and stays clear of the first variant, which is 10 pixels
            // away.
            if (! which && icon.darkWhenFalse)
            {
                g.setColour (juce::Colour (0xffc9c8e0));
                g.fillRect (cell.expanded (3.0f));
            }

            icon.get (which)->drawWithin (g, cell, juce::RectanglePlacement::centred, 1.0f);
        }
    }

    // FileOutputStream appends to an existing file, so an older sheet would stay in front of the
    // new one and be what a viewer shows.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // A failed assertion leaves only this function, not the calling test, which goes on to the
    // next sheet.
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
}

TEST (SnapshotIcons, SheetOfEveryIcon)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("TONEWISP_SNAPSHOT_DIR", {});

    if (dir.isEmpty())
        GTEST_SKIP() << "TONEWISP_SNAPSHOT_DIR is not set";

    const juce::File folder (dir);
    // Succeeds as well when the folder is already there, so repeated runs can write to the same
    // place.
    ASSERT_TRUE (folder.createDirectory());
    drawSheet (folder.getChildFile ("icons.png"), 48);
    drawSheet (folder.getChildFile ("icons-large.png"), 144);
}

} // namespace KWIconsTests
