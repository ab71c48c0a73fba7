#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The sequencer's active step range (a two-value slider): a dark pill track with an accent pill
    from the minimum thumb to the maximum one. A range that touches an end of the slider's range
    reaches that end of the track; an empty range shows a disc as wide as the track is high.

    Message thread only.
*/
class KWStepRangeSliderLAF : public juce::LookAndFeel_V4
{
public:
    KWStepRangeSliderLAF() = default;

    void drawLinearSlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPos,
                           float minSliderPos,
                           float maxSliderPos,
                           juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    /** The horizontal span [start, end] of the accent pill of a slider at the given thumb positions. */
    static juce::Range<float> rangeSpan (juce::Slider& slider, float minSliderPos, float maxSliderPos);

    static constexpr juce::uint32 trackColour = 0xff262445;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWStepRangeSliderLAF)
};
