/*
 * Paints a toggle from back to front: track, label, thumb disc, then a faint ring on the disc.
 * thumbSquare and labelArea put thumb and label at opposite ends, so both need the same size and
 * state. Their measures scale with the height, while the ring's thickness follows the width.
 */
#include "uikit/lookandfeel/KWInversionToggleLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"

juce::Rectangle<float> KWInversionToggleLAF::thumbSquare (float w, float h, bool on)
{
    // On a 100 × 40 toggle the 32-pixel square starts at x = 64 when on and at 4 when off, a tenth
    // of the height from its end.
    return { on ? w - 0.9f * h : 0.1f * h, 0.1f * h, 0.8f * h, 0.8f * h };
}

juce::Rectangle<int> KWInversionToggleLAF::labelArea (float w, float h, bool on)
{
    const auto x = on ? 0.28f * h : w - 0.91f * h;
    return { juce::roundToInt (x), juce::roundToInt (0.1416f * h), juce::roundToInt (0.8f * h), juce::roundToInt (0.8f * h) };
}

void KWInversionToggleLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto on = button.getToggleState();

    g.setColour (juce::Colour (trackColour));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.5f * h);

    g.setColour (KWColours::text);
    g.setFont (fontBold (0.5f * h, 0.1f));
    g.drawFittedText (button.getButtonText(), labelArea (w, h, on), juce::Justification::centred, 1, 0.0f);

    const auto disc = thumbSquare (w, h, on).expanded (0.024f * h);
    g.setColour (on ? KWColours::accent : KWColours::background);
    g.fillEllipse (disc);

    const auto ring = disc.reduced (0.025f * h);
    // The gradient ends at half the height, so the ring fades downwards from the top and vanishes
    // in the lower half.
    g.setGradientFill (juce::ColourGradient (KWColours::text.withAlpha (on ? 0.1f : 0.06f),
                                             0.0f,
                                             0.0f,
                                             juce::Colours::transparentBlack,
                                             0.0f,
                                             0.5f * h,
                                             false));
    g.drawEllipse (ring, 0.05f * w);
}
