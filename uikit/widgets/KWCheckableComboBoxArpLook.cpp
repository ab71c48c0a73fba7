/*
 * Draws a plain rounded face first, then the inherited text and arrow over it.
 */
#include "uikit/widgets/KWCheckableComboBoxArpLook.h"

#include "uikit/KWColours.h"

void KWCheckableComboBoxArpLook::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    g.setColour (KWColours::surface);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.2f * h);
    paintTextAndArrow (g);
}
