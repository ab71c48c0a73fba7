/*
 * Draws tabs as flat shapes with the label on top, and sizes them from the bar's depth alone.
 */
#include "uikit/lookandfeel/KWMidiDevicesTabsLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"

int KWMidiDevicesTabsLAF::getTabButtonOverlap (int tabDepth)
{
    // The cast drops the fraction: a depth of 32 gives -6.4 and so a gap of 6 pixels.
    return (int) ((float) tabDepth * -0.2f);
}

int KWMidiDevicesTabsLAF::getTabButtonBestWidth (juce::TabBarButton&, int tabDepth)
{
    // The label's length plays no part, so tabs of one bar ask for equal widths.
    return 4 * tabDepth;
}

void KWMidiDevicesTabsLAF::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    // The half-width limit takes over only on tabs narrower than 0.4 of their height.
    const auto r = juce::jmin (0.2f * h, 0.5f * h, 0.5f * w);

    juce::Path shape;
    shape.addRoundedRectangle (0.0f, 0.0f, w, h, r, r, true, true, false, false);

    g.setColour (juce::Colour (button.getToggleState() ? frontTabColour : tabColour));
    g.fillPath (shape);

    g.setColour (KWColours::textDim);
    g.setFont (fontBold (0.40f * h, 0.1f));
    g.drawText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred, true);
}
