#include "panels/sequencer/ChordCircleWithMotion.h"

#include "editor/KWColours.h"
#include "editor/KWIcons.h"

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
    }
    else
    {
        stopTimer();
    }
}

void ChordCircleWithMotion::timerCallback()
{
    const auto w = (float) getWidth();
    const auto h = getHeight();
    const auto bounds = getLocalBounds();

    repaint (juce::Rectangle<int> (juce::roundToInt (0.4f * w), 0, juce::roundToInt (0.2f * w), h).getIntersection (bounds));
    repaint (juce::Rectangle<int> (0, 0, getWidth(), juce::roundToInt (0.97f * (float) h)).getIntersection (bounds));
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
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (angle, W / 2.0f, H / 2.0f));
        const auto m = 0.0159f * H;
        ring->drawWithin (g, juce::Rectangle<float> (m, m, juce::jmax (W - 2.0f * m, 0.0f), juce::jmax (H - 2.0f * m, 0.0f)), juce::RectanglePlacement::centred, 1.0f);
    }

    const auto D = (float) discPercent * H / 100.0f;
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
