#include "uikit/lookandfeel/KWProgressBarLAF.h"

#include "uikit/KWColours.h"

void KWProgressBarLAF::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height, double progress, const juce::String&)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (juce::Colour (troughColour));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.5f * h);

    // jmax first: it turns NaN into 0. Beyond 1 the bar would leave the pill and lose its round end.
    const auto done = juce::jmin (w, juce::jmax (0.0f, (float) progress * w));

    if (done > 0.0f)
    {
        g.setColour (KWColours::accent);
        g.fillRoundedRectangle (0.0f, 0.0f, done, h, 0.5f * h);
    }
}
