#include "panels/sequencer/ChordCircleWithMotion.h"

#include "editor/KWColours.h"
#include "editor/KWIcons.h"

#include <cmath>

namespace
{
/** Strips the ring band is cut into: more fit the band more tightly, each is one more rectangle. */
constexpr int bandStrips = 20;

/** Pixels added on both sides of the band for the smoothing of the ring's and the disc's edges. */
constexpr float edgeMargin = 2.0f;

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
    setOpaque (true);
    setBufferedToImage (true);

    if (isEnabled())
        startTimer (framePeriod);
}

ChordCircleWithMotion::~ChordCircleWithMotion()
{
    stopTimer();
}

void ChordCircleWithMotion::enablementChanged()
{
    if (isEnabled())
    {
        frameCounter = 0;
        startTimer (framePeriod);
        repaint();
    }
    else
    {
        stopTimer();
    }
}

void ChordCircleWithMotion::resized()
{
    cover = {};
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

    ringBand.clear();
    ringBand.addEllipse (cx - outer, cy - outer, 2.0f * outer, 2.0f * outer);
    ringBand.addEllipse (cx - inner, cy - inner, 2.0f * inner, 2.0f * inner);
    ringBand.setUsingNonZeroWinding (false);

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
    for (const auto& r : frameRegion)
        repaint (r);
}

void ChordCircleWithMotion::renderCover (float pixelScale)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto w = juce::roundToInt (W * pixelScale);
    const auto h = juce::roundToInt (H * pixelScale);
    coverScale = pixelScale;
    cover = {};

    if (w <= 0 || h <= 0)
        return;

    cover = juce::Image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (cover);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    drawCover (g, W, H, (float) discPercent * H / 100.0f);
}

void ChordCircleWithMotion::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.fillAll (KWColours::panelDark);

    // Every paint turns the ring a little further.
    const auto angle = (float) frameCounter * 0.04f;
    ++frameCounter;

    if (auto* ring = iconRingWithGlow())
    {
        // Inside the band the disc covers the ring, outside it the ring is fully transparent.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (ringBand);
        g.addTransform (juce::AffineTransform::rotation (angle, W / 2.0f, H / 2.0f));
        const auto m = 0.0159f * H;
        ring->drawWithin (g, juce::Rectangle<float> (m, m, juce::jmax (W - 2.0f * m, 0.0f), juce::jmax (H - 2.0f * m, 0.0f)), juce::RectanglePlacement::centred, 1.0f);
    }

    const auto scale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);

    if (cover.isNull() || ! juce::approximatelyEqual (coverScale, scale))
        renderCover (scale);

    if (cover.isValid())
        g.drawImageTransformed (cover, juce::AffineTransform::scale (1.0f / scale));
}
