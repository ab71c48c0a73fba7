#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The chord note selector's round key toggles: an accent ring on a dark disc, an alert disc
    while toggled on, and a solid accent disc while disabled (the sounding key), whatever the
    toggle state.

    Message thread only.
*/
class KWRoundButtonLAF : public juce::LookAndFeel_V4
{
public:
    KWRoundButtonLAF() = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWRoundButtonLAF)
};
