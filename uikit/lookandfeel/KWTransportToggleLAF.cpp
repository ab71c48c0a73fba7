/*
 * Draws a button as a label on the left and a circle with a play or stop symbol on the right,
 * chosen by the button's toggle state. The geometry comes from circleArea and symbolArea, which
 * scale with the button, and the text keeps clear of the square at the right end.
 */
#include "uikit/lookandfeel/KWTransportToggleLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"

namespace
{
juce::Rectangle<float> insetBy (juce::Rectangle<float> r, float d)
{
    // The origin moves by d even when the size is clamped to zero, so a small rectangle turns
    // empty instead of inside out.
    return { r.getX() + d, r.getY() + d, juce::jmax (0.0f, r.getWidth() - 2.0f * d), juce::jmax (0.0f, r.getHeight() - 2.0f * d) };
}
} // namespace

juce::Rectangle<float> KWTransportToggleLAF::circleArea (float w, float h)
{
    const auto s = juce::jmin (w, h);
    // On a 100 × 40 button s is 40, which gives a circle 34.4 across at x 62.8, y 2.8.
    return { w - s + 0.07f * h, 0.07f * h, juce::jmax (0.0f, s - 0.14f * h), juce::jmax (0.0f, h - 0.14f * h) };
}

juce::Rectangle<float> KWTransportToggleLAF::symbolArea (float w, float h)
{
    return insetBy (circleArea (w, h), 0.30f * h);
}

void KWTransportToggleLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    g.setColour (down ? KWColours::panelBackground : KWColours::background);
    g.fillEllipse (circleArea (w, h));

    const auto a = symbolArea (w, h);

    // Happens when the button is no wider than 0.74 of its height: the circle's margins and the
    // symbol's inset use up the width.
    if (a.isEmpty())
        return;

    if (button.getToggleState())
    {
        g.setColour (KWColours::alert);
        g.fillRoundedRectangle (a, 0.02f * h);
        return;
    }

    juce::Path triangle;
    triangle.addTriangle (a.getBottomLeft(), a.getTopLeft(), { a.getRight(), a.getCentreY() });
    g.setColour (juce::Colour (playColour));
    g.fillPath (triangle.createPathWithRoundedCorners (0.02f * h));
}

juce::Font KWTransportToggleLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return fontBold ((float) (button.getHeight() * 30) * 0.01f, 0.1f);
}

void KWTransportToggleLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();

    // Leaves out the circle's square and 4 pixels of margin: at 100 × 40 the label gets 56.
    const auto textWidth = juce::jmax (0, w - h - 4);

    // On a small editor the label would lose its end to an ellipsis: it is drawn smaller instead.
    g.setFont (fontFittingWidth (getTextButtonFont (button, h), button.getButtonText(), (float) textWidth, 1.0f));
    g.setColour (KWColours::text);
    g.drawText (button.getButtonText(), 2, 2, textWidth, juce::jmax (0, h - 4), juce::Justification::centred, true);
}
