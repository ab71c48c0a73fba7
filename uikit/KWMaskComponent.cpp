/*
 * Draws a single fill over the whole component, rounded relative to its height.
 */
#include "uikit/KWMaskComponent.h"

KWMaskComponent::KWMaskComponent (juce::Colour fillToUse, float cornerPercentToUse)
    : fill (fillToUse)
    , cornerPercent (cornerPercentToUse)
{
}

KWMaskComponent::~KWMaskComponent() = default;

void KWMaskComponent::paint (juce::Graphics& g)
{
    g.setColour (fill);
    // Height 200 at 10 percent gives a corner size of 20 pixels.
    g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) getHeight() * cornerPercent * 0.01f);
}
