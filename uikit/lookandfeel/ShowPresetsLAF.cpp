/*
 * Draws a button as text alone, its brightness chosen by the toggle state.
 */
#include "uikit/lookandfeel/ShowPresetsLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"

void ShowPresetsLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto h = (float) button.getHeight();

    g.setColour (button.getToggleState() ? KWColours::text : KWColours::textDim);
    g.setFont (fontBold (0.77f * h, 0.1f));
    // A scale of 0 selects the framework's default limit for squeezing text.
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred, 1, 0.0f);
}
