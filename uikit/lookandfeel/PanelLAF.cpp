/*
 * Draws a text button and a text field's background with sizes taken from the component's height,
 * so they keep their look when the editor is scaled. The button's font is chosen while drawing its
 * text, not through getTextButtonFont.
 */
#include "uikit/lookandfeel/PanelLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"

void PanelLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto d = 0.05f * h;

    g.setColour (down ? KWColours::accent : KWColours::gridButton);
    g.fillRoundedRectangle (d, d, juce::jmax (0.0f, w - 2.0f * d), juce::jmax (0.0f, h - 2.0f * d), 0.12f * h);

    // Drawn after the face and on the full bounds, while the face is inset by 5 % of the height.
    drawGradientOutline (g, { 0.0f, 0.0f, w, h }, 12, 3.0f);
}

void PanelLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto h = (float) button.getHeight();

    g.setColour (KWColours::text);
    g.setFont (fontBold (0.40f * h, 0.1f));
    // One line at a minimum scale of 1: a long label is shortened, not squeezed.
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred, 1, 1.0f);
}

void PanelLAF::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    const auto h = (float) editor.getHeight();
    g.setColour (KWColours::panelDark);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) editor.getWidth(), h, 0.12f * h);
}
