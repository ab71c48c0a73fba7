#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The standalone program's "Play" button: the label, and at the right end a round symbol, a green
    play triangle while stopped and a stop square in the alert colour while running (toggled on).

    Message thread only.
*/
class KWTransportToggleLAF : public juce::LookAndFeel_V4
{
public:
    KWTransportToggleLAF() = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    /** The symbol's circle on a w × h button: the right-most square, inset; never below zero size. */
    static juce::Rectangle<float> circleArea (float w, float h);

    /** The play or stop symbol's area inside the circle. */
    static juce::Rectangle<float> symbolArea (float w, float h);

    /** The colour of the play triangle. */
    static constexpr juce::uint32 playColour = 0xff00ffa8;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWTransportToggleLAF)
};
