#include "panels/sequencer/ChordCircleWithMotion.h"

#include "uikit/KWColours.h"
#include "uikit/KWIcons.h"
#include "uikit/KWVBlankClock.h"

#include "panels/sequencer/ChordRingBand.h"

#include <cmath>

namespace
{
/** Strips the ring band is cut into. More fit the band more tightly, but every rectangle of a frame
    costs the window one more clearing, image transfer and completion event; with eight, a frame is
    fourteen rectangles over less than half of the ring's square. */
constexpr int bandStrips = 8;

/** Pixels added on both sides of the band for the smoothing of the ring's and the disc's edges. */
constexpr float edgeMargin = 2.0f;

/** The first image drawing inside a drawing, depth first. */
const juce::DrawableImage* findImage (const juce::Component& c)
{
    if (auto* image = dynamic_cast<const juce::DrawableImage*> (&c))
        return image;

    for (auto* child : c.getChildren())
        if (auto* image = findImage (*child))
            return image;

    return nullptr;
}

/** Maps a child drawing's own points to the points of the drawing it belongs to. */
juce::AffineTransform childToDrawing (const juce::Drawable& drawing, const juce::Component& child)
{
    const auto at = [&] (float x, float y)
    { return drawing.getLocalPoint (&child, juce::Point<float> (x, y)) + drawing.getPosition().toFloat(); };
    const auto o = at (0.0f, 0.0f);
    const auto ex = at (1.0f, 0.0f) - o;
    const auto ey = at (0.0f, 1.0f) - o;
    return { ex.x, ey.x, o.x, ex.y, ey.y, o.y };
}

/** Shadow, disc and rim, drawn over the ring. */
void drawCover (juce::Graphics& g, float W, float H, float D)
{
    const auto E = (W - D) / 2.0f;
    const auto I = (H - D) / 2.0f;

    const auto F = 0.097f * D;
    const auto S = juce::jmax (D + 2.0f * F, 0.0f);
    const juce::Rectangle<float> shadow (E - F, I - F + 0.026f * D, S, S);
    g.setGradientFill (juce::ColourGradient (KWColours::black, shadow.getCentre(), KWColours::black.withAlpha (0.0f), { shadow.getX() + 0.18f * S, shadow.getY() + 0.18f * S }, true));
    g.fillEllipse (shadow);

    g.setColour (KWColours::panelDark);
    g.fillEllipse (E + 0.0008f * D, I + 0.0008f * D, 0.9984f * D, 0.9984f * D);

    const juce::Rectangle<float> rim (E - 0.0012f * D, I - 0.0012f * D, 1.0024f * D, 1.0024f * D);
    g.setGradientFill (juce::ColourGradient (KWColours::text.withAlpha ((juce::uint8) 15), 0.0f, 0.0f, KWColours::text.withAlpha ((juce::uint8) 0), 0.0f, H - 0.5f * D, false));
    g.drawRoundedRectangle (rim, 0.5f * D, 0.01f * D);
    g.setGradientFill (juce::ColourGradient (KWColours::text.withAlpha ((juce::uint8) 0), 0.0f, 0.5f * D, KWColours::text.withAlpha ((juce::uint8) 10), 0.0f, H, false));
    g.drawRoundedRectangle (rim, 0.5f * D, 0.01f * D);
}
} // namespace

ChordCircleWithMotion::ChordCircleWithMotion()
{
    // Opaque, and its picture is kept in an image of its own (see paint), not in a cached image
    // of the framework's, which would copy every frame once more.
    setOpaque (true);

    clock = std::make_unique<KWVBlankClock> (
        *this, [this]
        { vBlank(); },
        [this] (bool)
        { updateFramePacing(); });

    if (isEnabled())
        startFrames();
}

ChordCircleWithMotion::~ChordCircleWithMotion()
{
    clock.reset();
    stopTimer();
}

bool ChordCircleWithMotion::isOnVBlank() const noexcept
{
    return clock != nullptr && clock->isAttached();
}

void ChordCircleWithMotion::enablementChanged()
{
    if (isEnabled())
    {
        frameCounter = 0;
        startFrames();
        repaint();
    }
    else
    {
        animating = false;
        updateFramePacing();
    }
}

void ChordCircleWithMotion::startFrames()
{
    animating = true;
    schedule.start (juce::Time::getMillisecondCounterHiRes());
    stopTimer();
    updateFramePacing();
}

void ChordCircleWithMotion::updateFramePacing()
{
    if (animating && ! isOnVBlank())
    {
        if (! isTimerRunning())
            startTimer (framePeriod);
    }
    else
    {
        if (animating && isTimerRunning())
            schedule.start (juce::Time::getMillisecondCounterHiRes());

        stopTimer();
    }
}

void ChordCircleWithMotion::vBlank()
{
    if (animating && schedule.takeDue (juce::Time::getMillisecondCounterHiRes()))
        repaintFrame();
}

void ChordCircleWithMotion::resized()
{
    picture = {};
    updateFrameRegion();
}

void ChordCircleWithMotion::setFrameBottom (int y)
{
    if (y == frameBottom)
        return;

    frameBottom = y;
    updateFrameRegion();
}

void ChordCircleWithMotion::updateFrameRegion()
{
    frameRegion.clear();

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto m = 0.0159f * H;
    const auto side = juce::jmax (juce::jmin (W - 2.0f * m, H - 2.0f * m), 0.0f);
    const auto outer = ringOuterRadius * side + edgeMargin;
    const auto inner = juce::jmax (0.4992f * (float) discPercent * H / 100.0f - edgeMargin, 0.0f);
    const auto cx = W / 2.0f;
    const auto cy = H / 2.0f;
    bandInner = inner;
    bandOuter = outer;

    const auto bottom = frameBottom < 0 ? juce::roundToInt (0.97f * H) : frameBottom;
    const auto limit = getLocalBounds().withHeight (juce::jlimit (0, getHeight(), bottom));
    const auto strip = 2.0f * outer / (float) bandStrips;

    const auto add = [&] (float x0, int y0, float x1, int y1)
    {
        const auto r = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (x0), y0, (int) std::ceil (x1), y1);
        frameRegion.add (r.getIntersection (limit));
    };

    // Whole rows, each strip starting where the one above ends: strips that shared a row would
    // overlap there, and the region would cut them into more rectangles.
    auto y0 = (int) std::floor (cy - outer);

    for (int i = 0; i < bandStrips; ++i)
    {
        const auto y1 = i == bandStrips - 1 ? (int) std::ceil (cy + outer) : juce::roundToInt (cy - outer + (float) (i + 1) * strip);
        const auto stripTop = (float) y0;
        const auto stripBottom = (float) y1;
        const auto nearest = (stripTop < cy && stripBottom > cy) ? 0.0f : juce::jmin (std::abs (stripTop - cy), std::abs (stripBottom - cy));
        const auto farthest = juce::jmax (std::abs (stripTop - cy), std::abs (stripBottom - cy));
        const auto halfOuter = std::sqrt (juce::jmax (outer * outer - nearest * nearest, 0.0f));

        if (farthest < inner)
        {
            // The disc covers the strip's middle: a piece left and right of it.
            const auto halfInner = std::sqrt (inner * inner - farthest * farthest);
            add (cx - halfOuter, y0, cx - halfInner, y1);
            add (cx + halfInner, y0, cx + halfOuter, y1);
        }
        else
        {
            add (cx - halfOuter, y0, cx + halfOuter, y1);
        }

        y0 = y1;
    }

    updatePieces();
}

void ChordCircleWithMotion::updatePieces()
{
    pieces.clear();

    if (! picture.isValid() || ! juce::approximatelyEqual (pictureScale, 1.0f))
        return;

    // The frame's rectangles, then the rest of the component, so that every paint finds its pixels.
    juce::RectangleList<int> rest (getLocalBounds().getIntersection (picture.getBounds()));
    rest.subtract (frameRegion);

    for (const auto* list : { &frameRegion, &rest })
        for (const auto& r : *list)
            if (const auto area = r.getIntersection (picture.getBounds()); ! area.isEmpty())
                pieces.push_back ({ area, picture.getClippedImage (area) });
}

void ChordCircleWithMotion::timerCallback()
{
    repaintFrame();
}

void ChordCircleWithMotion::repaintFrame()
{
    for (const auto& r : frameRegion)
        repaint (r);
}

void ChordCircleWithMotion::prepare (float pixelScale)
{
    pictureScale = pixelScale;
    picture = {};
    pieces.clear();
    cover = {};
    ringSource = {};
    spans.clear();

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto w = juce::roundToInt (W * pixelScale);
    const auto h = juce::roundToInt (H * pixelScale);

    if (w <= 0 || h <= 0)
        return;

    // Software images keep their pixels side by side, as the band's runs take them, on every
    // system (a native image may keep RGB in four bytes).
    const juce::SoftwareImageType software;
    cover = juce::Image (juce::Image::ARGB, w, h, true, software);
    {
        juce::Graphics g (cover);
        g.addTransform (juce::AffineTransform::scale (pixelScale));
        drawCover (g, W, H, (float) discPercent * H / 100.0f);
    }

    // Outside the band the picture never changes: the ring is covered or fully transparent there.
    picture = juce::Image (juce::Image::RGB, w, h, false, software);
    {
        juce::Graphics g (picture);
        g.fillAll (KWColours::panelDark);
        g.drawImageAt (cover, 0, 0);
    }

    if (auto* ring = iconRingWithGlow())
    {
        const auto m = 0.0159f * H;
        const juce::Rectangle<float> area (m, m, juce::jmax (W - 2.0f * m, 0.0f), juce::jmax (H - 2.0f * m, 0.0f));
        const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (ring->getDrawableBounds(), area);

        if (auto* image = findImage (*ring); image != nullptr && image->getImage().isValid())
        {
            // The drawing's own pixels, sampled once per picture pixel, as the context does.
            ringSource = software.convert (image->getImage()).convertedToFormat (juce::Image::ARGB);
            ringPlacement = childToDrawing (*ring, *image).followedBy (ring->getTransform()).followedBy (fit);
        }
        else
        {
            // A drawing of shapes: drawn once unturned at the picture's size, then turned as an image.
            ringSource = juce::Image (juce::Image::ARGB, w, h, true, software);
            juce::Graphics g (ringSource);
            g.addTransform (juce::AffineTransform::scale (pixelScale));
            ring->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
            ringPlacement = juce::AffineTransform::scale (1.0f / pixelScale);
        }
    }

    // The band's pixel runs: every pixel a circle between the radii touches.
    const auto cx = W / 2.0f * pixelScale;
    const auto cy = H / 2.0f * pixelScale;
    const auto inner = bandInner * pixelScale;
    const auto outer = bandOuter * pixelScale;
    const auto clampX = [w] (float x)
    { return juce::jlimit (0, w, (int) x); };

    for (int y = juce::jmax (0, (int) std::floor (cy - outer)); y < juce::jmin (h, (int) std::ceil (cy + outer)); ++y)
    {
        const auto nearest = juce::jmax (0.0f, juce::jmax ((float) y - cy, cy - (float) (y + 1)));
        const auto farthest = juce::jmax (std::abs ((float) y - cy), std::abs ((float) (y + 1) - cy));
        const auto halfOuter = std::sqrt (juce::jmax (outer * outer - nearest * nearest, 0.0f));

        if (halfOuter <= 0.0f)
            continue;

        const auto left = clampX (std::floor (cx - halfOuter));
        const auto right = clampX (std::ceil (cx + halfOuter));

        if (farthest < inner)
        {
            const auto halfInner = std::sqrt (inner * inner - farthest * farthest);
            spans.push_back ({ y, left, clampX (std::ceil (cx - halfInner)) });
            spans.push_back ({ y, clampX (std::floor (cx + halfInner)), right });
        }
        else
        {
            spans.push_back ({ y, left, right });
        }
    }

    updatePieces();
}

void ChordCircleWithMotion::drawBand (float angle, juce::Rectangle<int> clip)
{
    if (! ringSource.isValid() || ! picture.isValid())
        return;

    const auto cx = (float) getWidth() / 2.0f;
    const auto cy = (float) getHeight() / 2.0f;
    // Ring pixels to picture pixels, and back for sampling.
    const auto toPicture = ringPlacement.followedBy (juce::AffineTransform::rotation (angle, cx, cy)).followedBy (juce::AffineTransform::scale (pictureScale));
    const auto toRing = toPicture.inverted();

    const juce::Image::BitmapData out (picture, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData over (cover, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData ring (ringSource, juce::Image::BitmapData::readOnly);
    // Software images (see prepare): pixels side by side.
    jassert (out.pixelStride == 3 && over.pixelStride == 4 && ring.pixelStride == 4);
    const ChordRingBand::Source source { ring.data, ring.lineStride, ring.width, ring.height };
    const auto background = juce::PixelARGB (KWColours::panelDark.getPixelARGB());
    const auto drawRun = ChordRingBand::best().drawRun;

    for (const auto& span : spans)
    {
        if (span.y < clip.getY() || span.y >= clip.getBottom())
            continue;

        const auto x0 = juce::jmax (span.x0, clip.getX());
        const auto x1 = juce::jmin (span.x1, clip.getRight());

        if (x0 >= x1)
            continue;

        const auto start = juce::Point<float> ((float) x0 + 0.5f, (float) span.y + 0.5f).transformedBy (toRing);
        const auto next = juce::Point<float> ((float) x0 + 1.5f, (float) span.y + 0.5f).transformedBy (toRing);
        // Ring pixel coordinates with 16 fraction bits, pixel centres at .5, so that the steps add
        // up along the run without drifting.
        ChordRingBand::Run run;
        run.hx = (int) (start.x * 65536.0f) - 32768;
        run.hy = (int) (start.y * 65536.0f) - 32768;
        run.dx = (int) ((next.x - start.x) * 65536.0f);
        run.dy = (int) ((next.y - start.y) * 65536.0f);
        run.count = x1 - x0;
        run.cover = reinterpret_cast<const juce::PixelARGB*> (over.getPixelPointer (x0, span.y));
        run.dest = reinterpret_cast<juce::PixelRGB*> (out.getPixelPointer (x0, span.y));
        drawRun (source, run, background);
    }
}

void ChordCircleWithMotion::paint (juce::Graphics& g)
{
    // Every paint turns the ring a little further.
    const auto angle = (float) frameCounter * 0.04f;
    ++frameCounter;

    const auto scale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);

    if (picture.isNull() || ! juce::approximatelyEqual (pictureScale, scale))
        prepare (scale);

    if (! picture.isValid())
    {
        g.fillAll (KWColours::panelDark);
        return;
    }

    const auto clip = (g.getClipBounds().toFloat() * scale).getSmallestIntegerContainer().getIntersection (picture.getBounds());
    drawBand (angle, clip);

    if (juce::approximatelyEqual (scale, 1.0f))
    {
        // Piece by piece: an image drawing of the whole picture would first turn the frame's many
        // rectangles into an edge table, and an image fill tiles, finding every source pixel by
        // a division. A piece outside the clip costs a comparison.
        for (const auto& piece : pieces)
            if (g.clipRegionIntersects (piece.area))
                g.drawImageAt (piece.image, piece.area.getX(), piece.area.getY());
    }
    else
    {
        g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale));
    }
}
