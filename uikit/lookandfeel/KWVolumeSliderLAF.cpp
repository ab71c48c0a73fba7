/*
 * Draws a bar whose length follows the slider's value, inside a rounded clip that trims both
 * trough and bar. getSliderLayout decides the x and width that drawLinearSlider later receives, so
 * the two must agree on the half-height inset.
 */
#include "uikit/lookandfeel/KWVolumeSliderLAF.h"

#include "uikit/KWColours.h"

juce::Rectangle<float> KWVolumeSliderLAF::clipArea (float w, float h)
{
    return juce::Rectangle<float>::leftTopRightBottom (0.0424f * w, 0.0962f * h, 0.965f * w, 0.873f * h);
}

juce::Slider::SliderLayout KWVolumeSliderLAF::getSliderLayout (juce::Slider& slider)
{
    const auto w = slider.getWidth();
    const auto h = slider.getHeight();

    juce::Slider::SliderLayout layout;
    // The framework maps mouse positions over these bounds as well, so the bar's end follows the
    // pointer. At 200 × 20 they run from x 10 to 190; halving first keeps both insets equal for
    // odd heights.
    layout.sliderBounds = { h / 2, 0, juce::jmax (0, w - 2 * (h / 2)), juce::jmax (0, h) };
    return layout;
}

void KWVolumeSliderLAF::drawLinearSlider (juce::Graphics& g,
                                          int x,
                                          int y,
                                          int width,
                                          int height,
                                          float,
                                          float,
                                          float,
                                          juce::Slider::SliderStyle,
                                          juce::Slider& slider)
{
    const auto w = (float) slider.getWidth();
    const auto h = (float) slider.getHeight();
    const auto p = (float) slider.valueToProportionOfLength (slider.getValue());

    juce::Path clip;
    clip.addRoundedRectangle (clipArea (w, h), 0.4f * h);

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip);

    g.setColour (juce::Colour (troughColour));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.5f * h);

    g.setColour (KWColours::accent);
    // The bar starts at 0, not at x, which gives the cap at the minimum: with x 10 and width 180
    // it ends at 10 for p 0 and at 100 for p 0.5.
    g.fillRoundedRectangle (0.0f, (float) y, juce::jmax (0.0f, (float) x + (float) width * p), (float) height, 0.75f * h);
}
