/*
 * Catches clicks without being seen: its fill is fully transparent, and clicking leaves the focus
 * alone.
 */
#include "uikit/KWMaskButton.h"

KWMaskButton::KWMaskButton()
    : juce::Button ({})
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

KWMaskButton::~KWMaskButton() = default;

void KWMaskButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.fillAll (juce::Colours::transparentBlack);
}
