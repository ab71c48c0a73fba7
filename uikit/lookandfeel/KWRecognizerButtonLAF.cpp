/*
 * Builds the button's outline in steps and paints it with a plus sign. outlineArea insets the
 * button, outlinePath rounds that area, and dashedOutline cuts the path into dashes and returns
 * them as a shape to fill, not to stroke. Pressing also fills the undashed path, so the dashes lie
 * on the edge of the darker ground.
 */
#include "uikit/lookandfeel/KWRecognizerButtonLAF.h"

#include "uikit/KWColours.h"

#include <cmath>

juce::Rectangle<int> KWRecognizerButtonLAF::outlineArea (int w, int h)
{
    return { 2, 2, juce::jmax (0, w - 4), juce::jmax (0, h - 4) };
}

juce::Path KWRecognizerButtonLAF::outlinePath (int w, int h)
{
    const auto r = outlineArea (w, h).toFloat();
    const auto rw = r.getWidth();
    const auto rh = r.getHeight();

    juce::Path p;
    // The radius is a tenth of the height, held to half the width so that a very narrow area still
    // gets a valid shape.
    p.addRoundedRectangle (r, juce::jmin (0.10f * rh, 0.5f * rw, 0.5f * rh));
    return p;
}

juce::Path KWRecognizerButtonLAF::dashedOutline (int w, int h)
{
    juce::Path dashed;

    // A flat or empty area has no outline to run round.
    if (outlineArea (w, h).isEmpty())
        return dashed;

    const auto p = outlinePath (w, h);
    const auto length = p.getLength();

    if (! std::isfinite (length) || length <= 0.0f)
        return dashed;

    // Dash and gap together take a hundredth of the path: a length of 1000 gives dashes of 7 and
    // gaps of 3.
    const float pattern[] = { 0.7f * length / (float) numDashes, 0.3f * length / (float) numDashes };

    // A dash that underflowed to zero would never move the dashing on.
    if (! (pattern[0] > 0.0f && pattern[1] > 0.0f))
        return dashed;

    juce::PathStrokeType (1.0f).createDashedStroke (dashed, p, pattern, 2);
    return dashed;
}

void KWRecognizerButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto r = outlineArea (w, h).toFloat();

    if (down)
    {
        g.setColour (KWColours::background.darker (0.1f));
        g.fillPath (outlinePath (w, h));
    }

    auto colour = down ? KWColours::textDim.darker (0.1f) : KWColours::textDim;

    if (! button.isEnabled())
        colour = colour.withAlpha (0.5f);

    g.setColour (colour);
    // On a button too small for an outline the path is empty and nothing is filled.
    g.fillPath (dashedOutline (w, h));

    // One shape, so the bars' crossing is no more opaque than the rest when disabled.
    const auto rw = r.getWidth();
    const auto rh = r.getHeight();
    const auto centre = r.getCentre();
    juce::Path plus;
    // In a 200 × 100 area the upright bar is 2 × 20 and the level one 40 × 1.
    plus.addRectangle (juce::Rectangle<float> (0.01f * rw, 0.20f * rh).withCentre (centre));
    plus.addRectangle (juce::Rectangle<float> (0.20f * rw, 0.01f * rh).withCentre (centre));
    g.fillPath (plus);
}
