#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The keyboard strip's "PRESETS" button: its text only, bright while toggled on, dim otherwise.

    Message thread only.
*/
class ShowPresetsLAF : public juce::LookAndFeel_V4
{
public:
    ShowPresetsLAF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShowPresetsLAF)
};
