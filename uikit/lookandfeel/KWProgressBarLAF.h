#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The recognizer's progress bar: a dark pill with an accent pill growing from the left. No text
    is ever drawn.

    Message thread only.
*/
class KWProgressBarLAF : public juce::LookAndFeel_V4
{
public:
    KWProgressBarLAF() = default;

    /** Progress outside 0..1 (or not a number) is drawn as its nearest end. */
    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress, const juce::String& textToShow) override;

    static constexpr juce::uint32 troughColour = 0xff272549;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWProgressBarLAF)
};
