/*
 * Paints a linear slider from its current value and size rather than from the pixel positions
 * handed in. drawLinearSlider takes the thumb size from getSliderThumbRadius and the centre from
 * thumbCentreX, which is also where the two track colours meet.
 */
#include "uikit/lookandfeel/KWTempoSliderLAF.h"

#include "uikit/KWColours.h"

int KWTempoSliderLAF::getSliderThumbRadius (juce::Slider& slider)
{
    return (int) (0.30f * (float) slider.getHeight());
}

float KWTempoSliderLAF::thumbCentreX (float p, float w, float r)
{
    // Half a thumb stays inside each end: with w 200 and r 12 the centre runs from 6 at p 0 to 194
    // at p 1.
    return p * (w - r) + 0.5f * r;
}

void KWTempoSliderLAF::drawLinearSlider (juce::Graphics& g,
                                         int,
                                         int,
                                         int,
                                         int height,
                                         float,
                                         float,
                                         float,
                                         juce::Slider::SliderStyle,
                                         juce::Slider& slider)
{
    const auto w = (float) slider.getWidth();
    const auto h = (float) slider.getHeight();
    const auto ah = (float) height;
    const auto r = (float) getSliderThumbRadius (slider);
    const auto p = (float) slider.valueToProportionOfLength (slider.getValue());

    const auto trackY = 0.45f * ah;
    // With height equal to the slider's 40, the track is 4 thick, from 18 to 22, centred on the
    // thumb.
    const auto th = juce::jmax (0.0f, h - 0.9f * ah);
    const auto cx = thumbCentreX (p, w, r);

    {
        const juce::Rectangle<float> track (0.0f, trackY, w, th);
        juce::Path clip;
        clip.addRoundedRectangle (track, juce::jmin (0.01f * w, 0.5f * w, 0.5f * th));

        // The clip rounds the square fills. It must end with this block, or the taller thumb would
        // be cut to the track.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip);
        g.setColour (juce::Colour (trackColour));
        g.fillRect (cx, trackY, juce::jmax (0.0f, w - cx), th);
        g.setColour (KWColours::accent);
        g.fillRect (0.0f, trackY, juce::jmax (0.0f, cx), th);
    }

    g.setColour (KWColours::text);
    g.fillEllipse (juce::Rectangle<float> (r, r).withCentre ({ cx, 0.5f * ah }));
}
