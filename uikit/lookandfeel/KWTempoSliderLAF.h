#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The header's tempo slider: a thin track, accent up to the thumb and dark after it, and a round
    light thumb that travels from one end of the slider to the other.

    Message thread only.
*/
class KWTempoSliderLAF : public juce::LookAndFeel_V4
{
public:
    KWTempoSliderLAF() = default;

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
    /** 30 % of the slider's height; also the thumb's diameter. */
    int getSliderThumbRadius (juce::Slider& slider) override;

    /** The thumb's centre x on a slider of width W with thumb size r at proportion p. */
    static float thumbCentreX (float p, float w, float r);

    static constexpr juce::uint32 trackColour = 0xff2f2c4a;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWTempoSliderLAF)
};
