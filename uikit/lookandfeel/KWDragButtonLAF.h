#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The keyboard strip's drag buttons ("DRAG CHORD", "DRAG SEQ"): a MIDI socket at the left end, the
    label beside it and a gradient outline. Pressed or toggled on, the socket lights up and the
    label dims.

    Message thread only.
*/
class KWDragButtonLAF : public juce::LookAndFeel_V4
{
public:
    KWDragButtonLAF() = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    /** Where the socket is drawn on a button of the given height: a square at the left end. */
    static juce::Rectangle<float> socketArea (float height);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWDragButtonLAF)
};
