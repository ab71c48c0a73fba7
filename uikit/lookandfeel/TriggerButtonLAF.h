#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The trigger toggle inside a checkable popup item: the two-arrow icon, violet while the button
    is toggled on, grey otherwise; no text.

    Message thread only.
*/
class TriggerButtonLAF : public juce::LookAndFeel_V4
{
public:
    TriggerButtonLAF() = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TriggerButtonLAF)
};
