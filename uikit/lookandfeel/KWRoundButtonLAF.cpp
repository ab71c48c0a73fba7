/*
 * Fills one ellipse for a disabled or toggled button and two for the ring.
 */
#include "uikit/lookandfeel/KWRoundButtonLAF.h"

#include "uikit/KWColours.h"

void KWRoundButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();

    // Tested before the toggle state, so a disabled button that is also on stays accent.
    if (! button.isEnabled())
    {
        g.setColour (KWColours::accent);
        g.fillEllipse (bounds);
        return;
    }

    if (button.getToggleState())
    {
        g.setColour (KWColours::alert);
        g.fillEllipse (bounds);
        return;
    }

    g.setColour (KWColours::accent);
    g.fillEllipse (bounds);
    g.setColour (KWColours::panelDark);
    // The smaller disc leaves a ring: 2.6 pixels wide at a height of 50.
    g.fillEllipse (bounds.reduced (0.052f * bounds.getHeight()));
}
