#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Horizontal value bars (the voice sliders, the swing slider): a dark rounded trough with an
    accent bar that grows from the left edge to the value. Even at the minimum the bar shows a cap
    of half the height. No text box.

    Message thread only.
*/
class KWVolumeSliderLAF : public juce::LookAndFeel_V4
{
public:
    KWVolumeSliderLAF() = default;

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

    /** The rounded area the drawing is clipped to on a W × H slider. */
    static juce::Rectangle<float> clipArea (float w, float h);

    static constexpr juce::uint32 troughColour = 0xff272549;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWVolumeSliderLAF)
};
