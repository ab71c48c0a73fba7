/*
 * Paints a square-bounded face centred in the button, with an optional glyph on top. With the
 * glyph, the filled flag chooses the face and the enabled state is not consulted; without it, the
 * enabled state chooses and the filled flag is not read.
 */
#include "uikit/lookandfeel/KWDiceButtonLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWIcons.h"

KWDiceButtonLAF::KWDiceButtonLAF (bool withGlyphToUse, bool filledToUse)
    : withGlyph (withGlyphToUse), filled (filledToUse)
{
}

void KWDiceButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto side = juce::jmin (w, h);
    // A button 50 by 30 gets a square of side 30 at x 10, y 0.
    const auto square = juce::Rectangle<int> ((w - side) / 2, (h - side) / 2, side, side).toFloat();
    const auto s = (float) side;

    if (withGlyph)
    {
        if (filled)
            drawButtonFace (g, square.reduced (0.02f * s), down, KWColours::accentDeep, false, false);
        else
            drawPlainFace (g, square, 4.3f);

        // The inset on both sides leaves the glyph 35 percent of the square, so 14 on a side of
        // 40. Without an icon the face is drawn alone.
        if (auto* glyph = iconPads (! filled))
            glyph->drawWithin (g, square.reduced (0.325f * s), juce::RectanglePlacement::centred, 1.0f);

        return;
    }

    if (! button.isEnabled())
        drawPlainFace (g, square, 7.0f);
    else
        drawButtonFace (g, square.reduced (0.02f * s), down, KWColours::accentDeep, false, false);
}

void KWDiceButtonLAF::drawPlainFace (juce::Graphics& g, juce::Rectangle<float> r, float thicknessPercent)
{
    const auto rw = r.getWidth();
    const auto rh = r.getHeight();

    g.setColour (KWColours::panelDark);
    g.fillEllipse (r);

    const auto ring = r.reduced (0.0283f * rh).toNearestInt().toFloat();
    const auto middle = r.getY() + 0.5f * rh;
    const auto lineWidth = rw * thicknessPercent / 100.0f;

    // Each gradient is transparent from the middle onward, so this pass tints only the upper half
    // of the ring and the next only the lower half.
    g.setGradientFill (juce::ColourGradient (KWColours::text.withAlpha ((juce::uint8) 0x0f), 0.0f, r.getY(), juce::Colours::transparentBlack, 0.0f, middle, false));
    g.drawRoundedRectangle (ring, 0.5f * rw, lineWidth);

    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, middle, KWColours::text.withAlpha ((juce::uint8) 0x0a), 0.0f, r.getBottom(), false));
    g.drawRoundedRectangle (ring, 0.5f * rw, lineWidth);
}
