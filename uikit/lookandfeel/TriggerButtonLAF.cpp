/*
 * Draws a toggle button as an icon chosen by its toggle state, centred with its proportions kept.
 */
#include "uikit/lookandfeel/TriggerButtonLAF.h"

#include "uikit/KWIcons.h"

void TriggerButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    // A quarter of the height goes from every side: 24 × 30 leaves 9 × 15.
    const auto box = bounds.reduced (0.25f * bounds.getHeight());

    if (auto* icon = iconTrigger (button.getToggleState()))
        icon->drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
}
