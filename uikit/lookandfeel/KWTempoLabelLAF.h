#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The header's tempo value button: its text only, dimmed while pressed.

    Message thread only.
*/
class KWTempoLabelLAF : public juce::LookAndFeel_V4
{
public:
    KWTempoLabelLAF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWTempoLabelLAF)
};
