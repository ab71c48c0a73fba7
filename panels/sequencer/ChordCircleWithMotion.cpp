#include "panels/sequencer/ChordCircleWithMotion.h"

#include "editor/KWColours.h"
#include "editor/KWIcons.h"
#include "editor/KWVBlankClock.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

namespace
{
/** Strips the ring band is cut into: more fit the band more tightly, each is one more rectangle. */
constexpr int bandStrips = 20;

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

/** One picture pixel of the band: the background, the ring sampled between four of its pixels
    (premultiplied, fractions fx and fy out of 256) laid over it, and the cover over both; blended
    as the graphics context blends, with bilinear weights out of 256.
*/
juce::PixelRGB ringUnderCover (juce::uint32 q00, juce::uint32 q10, juce::uint32 q01, juce::uint32 q11, juce::uint32 fx, juce::uint32 fy, juce::PixelARGB background, juce::PixelARGB covering) noexcept
{
    // Rounded, and adding up to exactly 256 so that no sum overflows sixteen bits.
    const auto w10 = (fx * (256 - fy) + 128) >> 8;
    const auto w01 = ((256 - fx) * fy + 128) >> 8;
    const auto w11 = juce::jmin ((fx * fy + 128) >> 8, 256 - w10 - w01);
    const auto w00 = 256 - w11 - w10 - w01;
    juce::PixelRGB pixel;

#if defined(__SSE2__) || defined(_M_X64)
    // Four channels of two pixels in one register, sixteen bits each.
    const auto zero = _mm_setzero_si128();
    const auto weights = [] (juce::uint32 a, juce::uint32 b)
    {
        const auto w = _mm_unpacklo_epi16 (_mm_cvtsi32_si128 ((int) (a | (b << 16))), _mm_cvtsi32_si128 ((int) (a | (b << 16))));
        return _mm_unpacklo_epi32 (w, w);
    };
    const auto pair = [&] (juce::uint32 a, juce::uint32 b)
    { return _mm_unpacklo_epi8 (_mm_unpacklo_epi32 (_mm_cvtsi32_si128 ((int) a), _mm_cvtsi32_si128 ((int) b)), zero); };
    constexpr int alphaLane = juce::PixelARGB::indexA;
    const auto full = _mm_set1_epi16 (256);

    auto sum = _mm_add_epi16 (_mm_mullo_epi16 (pair (q00, q10), weights (w00, w10)), _mm_mullo_epi16 (pair (q01, q11), weights (w01, w11)));
    sum = _mm_add_epi16 (sum, _mm_srli_si128 (sum, 8));
    const auto ring = _mm_srli_epi16 (_mm_add_epi16 (sum, _mm_set1_epi16 (128)), 8);

    const auto backgroundLanes = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) background.getNativeARGB()), zero);
    const auto ringAlpha = _mm_shufflelo_epi16 (ring, _MM_SHUFFLE (alphaLane, alphaLane, alphaLane, alphaLane));
    auto under = _mm_add_epi16 (ring, _mm_srli_epi16 (_mm_mullo_epi16 (backgroundLanes, _mm_sub_epi16 (full, ringAlpha)), 8));
    under = _mm_min_epi16 (under, _mm_set1_epi16 (255));

    const auto coverLanes = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) covering.getNativeARGB()), zero);
    const auto coverAlpha = _mm_shufflelo_epi16 (coverLanes, _MM_SHUFFLE (alphaLane, alphaLane, alphaLane, alphaLane));
    const auto result = _mm_add_epi16 (coverLanes, _mm_srli_epi16 (_mm_mullo_epi16 (under, _mm_sub_epi16 (full, coverAlpha)), 8));
    const auto bytes = (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (result, result));
    const auto channel = [bytes] (int index)
    { return (juce::uint8) (bytes >> (8 * index)); };
    pixel.setARGB (255, channel (juce::PixelARGB::indexR), channel (juce::PixelARGB::indexG), channel (juce::PixelARGB::indexB));
#else
    constexpr juce::uint32 evenBytes = 0x00ff00ff;
    const auto rb = (q00 & evenBytes) * w00 + (q10 & evenBytes) * w10 + (q01 & evenBytes) * w01 + (q11 & evenBytes) * w11;
    const auto ag = ((q00 >> 8) & evenBytes) * w00 + ((q10 >> 8) & evenBytes) * w10 + ((q01 >> 8) & evenBytes) * w01 + ((q11 >> 8) & evenBytes) * w11;
    const auto redBlue = ((rb + 0x00800080) >> 8) & evenBytes;
    pixel.set (background);
    const auto alphaGreen = (ag + 0x00800080) >> 8;
    pixel.blend (juce::PixelARGB ((juce::uint8) (alphaGreen >> 16), (juce::uint8) (redBlue >> 16), (juce::uint8) alphaGreen, (juce::uint8) redBlue));
    pixel.blend (covering);
#endif

    return pixel;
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

    const auto add = [&] (float x0, float y0, float x1, float y1)
    {
        const auto r = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (x0), (int) std::floor (y0), (int) std::ceil (x1), (int) std::ceil (y1));
        frameRegion.add (r.getIntersection (limit));
    };

    for (int i = 0; i < bandStrips; ++i)
    {
        const auto y0 = cy - outer + (float) i * strip;
        const auto y1 = y0 + strip;
        const auto nearest = (y0 < cy && y1 > cy) ? 0.0f : juce::jmin (std::abs (y0 - cy), std::abs (y1 - cy));
        const auto farthest = juce::jmax (std::abs (y0 - cy), std::abs (y1 - cy));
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
    }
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
    backdrop = {};
    cover = {};
    ringSource = {};
    spans.clear();

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto w = juce::roundToInt (W * pixelScale);
    const auto h = juce::roundToInt (H * pixelScale);

    if (w <= 0 || h <= 0)
        return;

    cover = juce::Image (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (cover);
        g.addTransform (juce::AffineTransform::scale (pixelScale));
        drawCover (g, W, H, (float) discPercent * H / 100.0f);
    }

    // Outside the band the picture never changes: the ring is covered or fully transparent there.
    backdrop = juce::Image (juce::Image::RGB, w, h, false);
    {
        juce::Graphics g (backdrop);
        g.fillAll (KWColours::panelDark);
        g.drawImageAt (cover, 0, 0);
    }
    picture = backdrop.createCopy();

    if (auto* ring = iconRingWithGlow())
    {
        const auto m = 0.0159f * H;
        const juce::Rectangle<float> area (m, m, juce::jmax (W - 2.0f * m, 0.0f), juce::jmax (H - 2.0f * m, 0.0f));
        const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (ring->getDrawableBounds(), area);

        if (auto* image = findImage (*ring); image != nullptr && image->getImage().isValid())
        {
            // The drawing's own pixels, sampled once per picture pixel, as the context does.
            ringSource = image->getImage().convertedToFormat (juce::Image::ARGB);
            ringPlacement = childToDrawing (*ring, *image).followedBy (ring->getTransform()).followedBy (fit);
        }
        else
        {
            // A drawing of shapes: drawn once unturned at the picture's size, then turned as an image.
            ringSource = juce::Image (juce::Image::ARGB, w, h, true);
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
    const juce::Image::BitmapData fixed (backdrop, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData over (cover, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData ring (ringSource, juce::Image::BitmapData::readOnly);
    const auto background = juce::PixelARGB (KWColours::panelDark.getPixelARGB());
    const auto lastX = (unsigned) juce::jmax (ring.width - 1, 0);
    const auto lastY = (unsigned) juce::jmax (ring.height - 1, 0);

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
        auto hx = (int) (start.x * 65536.0f) - 32768;
        auto hy = (int) (start.y * 65536.0f) - 32768;
        const auto dx = (int) ((next.x - start.x) * 65536.0f);
        const auto dy = (int) ((next.y - start.y) * 65536.0f);
        auto* dest = reinterpret_cast<juce::PixelRGB*> (out.getPixelPointer (x0, span.y));
        const auto* still = reinterpret_cast<const juce::PixelRGB*> (fixed.getPixelPointer (x0, span.y));
        const auto* covering = reinterpret_cast<const juce::PixelARGB*> (over.getPixelPointer (x0, span.y));

        for (int x = x0; x < x1; ++x, hx += dx, hy += dy)
        {
            const auto sx = (unsigned) (hx >> 16);
            const auto sy = (unsigned) (hy >> 16);
            juce::uint32 q00 = 0, q10 = 0, q01 = 0, q11 = 0;

            if (sx < lastX && sy < lastY)
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (ring.getPixelPointer ((int) sx, (int) sy));
                const auto* below = juce::addBytesToPointer (p, ring.lineStride);
                q00 = p[0].getNativeARGB();
                q10 = p[1].getNativeARGB();
                q01 = below[0].getNativeARGB();
                q11 = below[1].getNativeARGB();
            }

            if ((q00 | q10 | q01 | q11) == 0)
                *dest = *still; // no ring here at this angle: the fixed layers alone
            else
                *dest = ringUnderCover (q00, q10, q01, q11, (juce::uint32) ((hx >> 8) & 255), (juce::uint32) ((hy >> 8) & 255), background, *covering);

            dest = juce::addBytesToPointer (dest, out.pixelStride);
            still = juce::addBytesToPointer (still, fixed.pixelStride);
            covering = juce::addBytesToPointer (covering, over.pixelStride);
        }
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
        // As a fill rather than an image drawing: the context then copies the clip's rectangles
        // one by one instead of turning the frame's many rectangles into an edge table first.
        g.setFillType (juce::FillType (picture, {}));
        g.fillRect (getLocalBounds());
    }
    else
    {
        g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale));
    }
}
