/*
 * Loops over the icon table and checks each drawing by painting it into an image in memory: its
 * bounds, how much it paints and which exact colours appear. Two tests look at the getters
 * instead, comparing pointers and the counter iconDrawingsMade to show that drawings are made on
 * first request and then reused. That counter belongs to the whole process, so its test allows for
 * getters that were called earlier. The two glow bitmaps have a test of their own, because their
 * rows list no colours.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/uikit/IconTable.h"
#include "uikit/KWIcons.h"

namespace KWIconsTests
{
using IconTable::Icon;
using IconTable::icons;

// A getter with two variants makes both on its first call, so it counts as two.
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
    // An icon of 1920 by 1200 with a longer side of 160 gets the scale 1/12 and an image of 160 by
    // 100.
    const auto scale = (float) longerSide / juce::jmax (icon.width, icon.height);
    // The lower limit of 1 keeps a very narrow drawing from rounding to an image without width.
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
    // Pass ARGB images only: the cast below reads each pixel as a PixelARGB. Rows are fetched one
    // by one because a row in memory may be longer than its visible pixels.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < data.height; ++y)
    {
        const auto* line = data.getLinePointer (y);

        for (int x = 0; x < data.width; ++x)
            fn (x, y, *reinterpret_cast<const juce::PixelARGB*> (line + x * data.pixelStride));
    }
}

// Partly transparent pixels are skipped because edge blending gives them arbitrary values. At
// alpha 255 the premultiplied value equals the plain colour, so it can be compared with the table
// directly.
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
    ASSERT_EQ (icons().size(), 46u);

    for (auto& icon : icons())
    {
        for (bool which : { true, false })
        {
            SCOPED_TRACE (juce::String (icon.name) + (which ? " (true)" : " (false)"));
            const auto* d = icon.get (which);
            ASSERT_NE (d, nullptr);

            // The bounds that drawWithin and DrawableButton fit are the whole view box.
            const auto bounds = d->getDrawableBounds();
            // Relative to the size, since one fixed value cannot suit both extremes: a longer side
            // of 0.689 allows about 0.00007, one of 1920 allows 0.192.
            const auto tolerance = 1.0e-4f * juce::jmax (icon.width, icon.height);
            EXPECT_NEAR (bounds.getX(), 0.0f, tolerance);
            EXPECT_NEAR (bounds.getY(), 0.0f, tolerance);
            EXPECT_NEAR (bounds.getWidth(), icon.width, tolerance);
            EXPECT_NEAR (bounds.getHeight(), icon.height, tolerance);

            // What it paints is not empty and stays inside the box (one pixel of antialiasing aside).
            constexpr int margin = 20, longerSide = 200;
            // For 1920 by 1200 this gives 200 by 125 inside an image of 240 by 165; the margin is
            // there to catch paint that leaves the box.
            const auto scale = (float) longerSide / juce::jmax (icon.width, icon.height);
            const auto w = juce::roundToInt (icon.width * scale), h = juce::roundToInt (icon.height * scale);
            juce::Image image (juce::Image::ARGB, w + 2 * margin, h + 2 * margin, true);
            {
                juce::Graphics g (image);
                d->draw (g, 1.0f, juce::AffineTransform::scale (scale).translated ((float) margin, (float) margin));
            }

            const auto inside = juce::Rectangle<int> (margin, margin, w, h).expanded (1);
            int painted = 0, outside = 0;

            forEachPixel (image, [&] (int x, int y, const juce::PixelARGB& p)
                          {
                              if (p.getAlpha() != 0)
                                  ++(inside.contains (x, y) ? painted : outside); });

            // At least a fiftieth of the box must be painted, so more than 500 pixels for a box of
            // 200 by 125.
            EXPECT_GT (painted, w * h / 50);
            EXPECT_EQ (outside, 0);
        }
    }
}

TEST (Icons, RepeatedCallsReturnTheSameDrawing)
{
    for (auto& icon : icons())
    {
        SCOPED_TRACE (icon.name);
        // These compare addresses, so an equal copy made by a second call would fail.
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

    // Counts by index because its parity picks which bool is asked for first.
    for (size_t i = 0; i < icons().size(); ++i)
    {
        const auto& icon = icons()[i];
        const bool first = i % 2 == 0; // either bool may come first
        SCOPED_TRACE (juce::String (icon.name) + (first ? " true first" : " false first"));

        const auto before = iconDrawingsMade();
        const auto* drawing = icon.get (first);
        const auto made = iconDrawingsMade() - before;
        const auto expected = icon.twoVariants ? 2 : 1;

        // If the drawings already existed, made is 0 and there is nothing to check. Any other
        // number must be the full one: a getter making only one of its two variants fails even in
        // a shared process.
        if (fresh || made != 0)
        {
            EXPECT_EQ (made, expected);
        }

        const auto afterFirst = iconDrawingsMade();
        EXPECT_NE (icon.get (! first), nullptr);
        // Asking for the other variant must neither replace the first drawing nor raise the
        // counter.
        EXPECT_EQ (icon.get (first), drawing);
        EXPECT_EQ (iconDrawingsMade(), afterFirst);
    }

    // Holds in a shared process too, because by now each getter in the table has been called and
    // none may make its drawings twice.
    EXPECT_EQ (iconDrawingsMade(), drawingsInTable());
}

TEST (Icons, EachVariantShowsItsOwnColours)
{
    for (auto& icon : icons())
    {
        for (bool which : { true, false })
        {
            // A getter with one drawing shows the same colours for false, so colours applies to
            // both rounds and the empty falseColours is not used.
            const auto& expected = (which || ! icon.twoVariants) ? icon.colours : icon.falseColours;
            SCOPED_TRACE (juce::String (icon.name) + (which ? " (true)" : " (false)"));
            const auto found = opaqueColours (render (*icon.get (which), icon, 160));

            for (auto colour : expected)
                EXPECT_EQ (found.count (colour), 1u) << "missing colour " << juce::String::toHexString ((int) colour);
        }
    }
}

TEST (Icons, BitmapsAreSoftAndFadeOutAtTheirBorder)
{
    for (auto* d : { iconRingWithGlow(), imageStepGlow() })
    {
        // The image has the drawing's own size and draw gets no transform, so the bitmap is
        // painted unscaled.
        const auto bounds = d->getDrawableBounds().toNearestInt();
        juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            juce::Graphics g (image);
            d->draw (g, 1.0f);
        }

        const auto w = image.getWidth(), h = image.getHeight();
        // Samples a corner and the middle of the right and bottom edges; all three must be fully
        // transparent, or the glow would end in a visible cut.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (w - 1, h / 2).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (w / 2, h - 1).getAlpha(), 0);

        // Something clearly visible, and levels between nothing and full (a glow, not a hard edge).
        std::set<int> alphas;
        int maxAlpha = 0;

        // One column through the middle is enough, as it crosses the glow from top to bottom. A
        // shape with hard edges would give only a few alpha values there, far from the more than
        // 40 required below.
        for (int y = 0; y < h; ++y)
        {
            const auto a = image.getPixelAt (w / 2, y).getAlpha();
            alphas.insert (a);
            maxAlpha = juce::jmax (maxAlpha, (int) a);
        }

        EXPECT_GT (maxAlpha, 150);
        EXPECT_GT (alphas.size(), 40u);
    }
}

} // namespace KWIconsTests
