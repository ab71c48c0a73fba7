/*
 * Lays the ring out as a square of the full height in the middle, with the name display inset in
 * it, and paints three overlapping rectangles as the dark cover behind them.
 */
#include "panels/sequencer/KWSequencerMask.h"

#include "uikit/KWColours.h"

KWSequencerMask::KWSequencerMask (KWManager& managerToUse)
{
    circle = std::make_unique<ChordCircleWithMotion>();
    nameDisplay = std::make_unique<ChordNameVisualizer> (managerToUse);
    addAndMakeVisible (*circle);
    addAndMakeVisible (*nameDisplay);

    // The cover takes every click over its area, its children's included.
    setInterceptsMouseClicks (true, true);
}

KWSequencerMask::~KWSequencerMask() = default;

void KWSequencerMask::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto b = H;
    const auto c = (W - b) / 2;
    // The square sits 2% of the height above centre: at 1000 by 300 it starts at (350, -6), and
    // the name display gets 180 by 120 at (410, 84).
    const auto a = (H - b) / 2 - (int) (0.02 * H);

    circle->setBounds (c, a, juce::jmax (b, 0), juce::jmax (b, 0));

    const auto dx = (int) (0.2 * b);
    const auto dy = (int) (0.3 * b);
    nameDisplay->setBounds (c + dx, a + dy, juce::jmax (b - 2 * dx, 0), juce::jmax (b - 2 * dy, 0));
}

void KWSequencerMask::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto cover = [&g] (int x, int y, int w, int h)
    { g.fillRect (x, y, juce::jmax (w, 0), juce::jmax (h, 0)); };

    g.setColour (KWColours::panelDark);
    // Together the three rectangles leave the top corners open, left of 40% and right of about 92%
    // of the width.
    cover ((int) (0.0626 * W), (int) (0.226 * H), W - 2 * (int) (0.0626 * W), H - 2 * (int) (0.226 * H));
    cover (0, (int) (0.338 * H), W, H - (int) (0.338 * H));
    cover ((int) (0.40 * W), 0, W - (int) (0.484 * W), H);
}
