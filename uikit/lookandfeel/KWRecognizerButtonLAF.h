#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The recognizer's click-or-drop area: a rounded outline of 100 dashes whatever its size and a
    plus sign in its middle; darker while pressed, half transparent while disabled. The button's
    text is never drawn.

    Message thread only (outlineOf is pure geometry and may be called anywhere).
*/
class KWRecognizerButtonLAF : public juce::LookAndFeel_V4
{
public:
    KWRecognizerButtonLAF() = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    /** The area inside a w × h button that the outline runs round: 2 pixels in from every edge,
        never below zero size.
    */
    static juce::Rectangle<int> outlineArea (int w, int h);

    /** The rounded path of the outline on a w × h button. */
    static juce::Path outlinePath (int w, int h);

    /** The filled shape of the dashed outline on a w × h button. Empty when the outline's area
        is flat or empty (a button 4 pixels or less wide or high) or its path has no length:
        dashing a path of length zero would mean dashes of length zero, which the framework
        never finishes.
    */
    static juce::Path dashedOutline (int w, int h);

    /** The number of dashes along the outline. */
    static constexpr int numDashes = 100;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWRecognizerButtonLAF)
};
