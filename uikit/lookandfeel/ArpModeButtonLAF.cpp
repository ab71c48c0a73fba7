/*
 * Paints a button whose look follows its toggle state alone; hover, press and the passed
 * background colour change nothing. All measures are fractions of the button's height.
 */
#include "uikit/lookandfeel/ArpModeButtonLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"

void ArpModeButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    // At height 100 the inset is 3, the inner height 94, the corner 14.1 and the accent's inset
    // 4.7.
    const auto inner = bounds.reduced (0.03f * bounds.getHeight());
    const auto ih = inner.getHeight();
    const auto corner = 0.15f * ih;

    g.setColour (KWColours::surface);
    g.fillRoundedRectangle (inner, corner);

    if (button.getToggleState())
    {
        g.setColour (KWColours::accent);
        // The one-pixel minimum keeps a surface rim visible when the inner height is below 20.
        g.fillRoundedRectangle (inner.reduced (juce::jmax (0.05f * ih, 1.0f)), corner);
    }
}

void ArpModeButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    g.setColour (button.getToggleState() ? KWColours::text : KWColours::textDim);
    g.setFont (fontBold (0.30f * h, 0.1f));
    g.drawFittedText (button.getButtonText(), 0, 0, juce::roundToInt (w), juce::roundToInt (h), juce::Justification::centred, 1, 1.0f);
}
