#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The arpeggiator's six mode buttons: a rounded surface cell with an accent inlay and bright text
    while toggled on.

    Message thread only.
*/
class ArpModeButtonLAF : public juce::LookAndFeel_V4
{
public:
    ArpModeButtonLAF() = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArpModeButtonLAF)
};
