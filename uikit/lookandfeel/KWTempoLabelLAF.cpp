/*
 * Draws a button's text in a single centred line, dimmed while the button is held down.
 */
#include "uikit/lookandfeel/KWTempoLabelLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"

juce::Font KWTempoLabelLAF::getTextButtonFont (juce::TextButton& button, int)
{
    // The text takes about a quarter of the height: 26 on a button 100 high.
    return fontBold (0.26f * (float) button.getHeight(), 0.1f);
}

void KWTempoLabelLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (down ? KWColours::textDim : KWColours::text);
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred, 1, 0.0f);
}
