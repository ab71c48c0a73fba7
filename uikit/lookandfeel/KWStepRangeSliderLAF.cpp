/*
 * Turns a two-value slider's thumb positions into an accent pill on a full-width track.
 * getSliderLayout insets the area in which JUCE places the thumbs, and drawLinearSlider passes the
 * resulting positions to rangeSpan, which widens them again to reach the track's ends. The inset
 * and the start's correction share the same w / 120, so they must change together.
 */
#include "uikit/lookandfeel/KWStepRangeSliderLAF.h"

#include "uikit/KWColours.h"

juce::Slider::SliderLayout KWStepRangeSliderLAF::getSliderLayout (juce::Slider& slider)
{
    const auto w = (float) slider.getWidth();
    const auto h = (float) slider.getHeight();

    juce::Slider::SliderLayout layout;
    // At a width of 240 the thumbs travel from x = 2 over 236 pixels.
    layout.sliderBounds = { juce::roundToInt (w / 120.0f),
                            0,
                            juce::roundToInt (juce::jmax (0.0f, w - 2.0f * w / 120.0f)),
                            juce::roundToInt (juce::jmax (0.0f, h)) };
    return layout;
}

juce::Range<float> KWStepRangeSliderLAF::rangeSpan (juce::Slider& slider, float minSliderPos, float maxSliderPos)
{
    const auto w = (float) slider.getWidth();
    const auto h = (float) slider.getHeight();
    const auto minValue = slider.getMinValue();
    const auto maxValue = slider.getMaxValue();
    const auto top = slider.getMaximum();

    float start;
    // The low end is recognised by the value 0, so the slider's range has to start there. A
    // minimum at the top starts one height before the right end, which keeps room for the disc.
    if (minValue == 0.0)
        start = 0.0f;
    else if (minValue == top)
        start = w - h;
    else
        start = minSliderPos - w / 120.0f;

    float end;
    // The top is tested first: an empty range there runs from w - h to w, while elsewhere it runs
    // from start to start + h.
    if (maxValue == top)
        end = w;
    else if (minValue == maxValue)
        end = start + h;
    else
        end = maxSliderPos + w / 140.0f;

    return { start, end };
}

void KWStepRangeSliderLAF::drawLinearSlider (juce::Graphics& g,
                                             int,
                                             int,
                                             int,
                                             int,
                                             float,
                                             float minSliderPos,
                                             float maxSliderPos,
                                             juce::Slider::SliderStyle,
                                             juce::Slider& slider)
{
    // The whole component's size is used, not the inset bounds passed in, because rangeSpan works
    // in the same coordinates.
    const auto w = (float) slider.getWidth();
    const auto h = (float) slider.getHeight();

    g.setColour (juce::Colour (trackColour));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.5f * h);

    const auto span = rangeSpan (slider, minSliderPos, maxSliderPos);
    const auto s = span.getStart();
    const auto e = span.getEnd();

    g.setColour (KWColours::accent);
    g.fillRoundedRectangle (juce::jmin (s, e), 0.0f, juce::jmax (0.0f, e - s), h, 0.5f * h);
}
