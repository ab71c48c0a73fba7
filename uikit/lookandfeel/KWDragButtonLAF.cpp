/*
 * Draws a button as a square icon at the left with its caption to the right, both placed in
 * fractions of the button's height. The caption's start must stay beyond the right edge of
 * socketArea(), so change the two together.
 */
#include "uikit/lookandfeel/KWDragButtonLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"

juce::Rectangle<float> KWDragButtonLAF::socketArea (float height)
{
    // The 0.376 is twice the 0.188 margin, which leaves equal space above, below and to the left:
    // height 100 gives a square of 62.4 at 18.8.
    const auto side = juce::jmax (0.0f, height - 0.376f * height);
    return { 0.188f * height, 0.188f * height, side, side };
}

void KWDragButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto lit = down || button.getToggleState();

    if (auto* socket = iconMidiSocket (lit))
        socket->drawWithin (g, socketArea (h), juce::RectanglePlacement::stretchToFit, 1.0f);

    drawGradientOutline (g, { 0.0f, 0.0f, w, h }, 45, 3.0f);
}

void KWDragButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    g.setFont (fontBold (0.206f * h, 0.1f));
    g.setColour (down || button.getToggleState() ? KWColours::textDim : KWColours::text);
    // At height 100 the socket ends at 81.2 and the caption starts at 107. The width is held at
    // zero on buttons too narrow for any caption.
    g.drawFittedText (button.getButtonText(),
                      juce::roundToInt (1.07f * h),
                      0,
                      juce::roundToInt (juce::jmax (0.0f, w - 1.07f * h)),
                      juce::roundToInt (h),
                      juce::Justification::centredLeft,
                      1,
                      0.0f);
}
