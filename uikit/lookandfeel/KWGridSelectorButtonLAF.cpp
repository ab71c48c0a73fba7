#include "uikit/lookandfeel/KWGridSelectorButtonLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"

KWGridSelectorButtonLAF::KWGridSelectorButtonLAF (int fontPercentToUse, bool darkVariantToUse)
    : fontPercent (fontPercentToUse), darkVariant (darkVariantToUse)
{
}

juce::Colour KWGridSelectorButtonLAF::offColour() const noexcept
{
    return darkVariant ? KWColours::gridButton : juce::Colour (0xff32305d);
}

juce::Colour KWGridSelectorButtonLAF::onColour() const noexcept
{
    return darkVariant ? KWColours::panelDark : KWColours::gridButton;
}

void KWGridSelectorButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto on = down || button.getToggleState();

    g.setColour (on ? onColour() : offColour());
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.155f * h);

    if (on)
        drawGradientOutline (g, { -0.04f * h, -0.04f * h, w + 0.08f * h, h + 0.08f * h }, 10, 3.0f);

    g.setColour (on ? KWColours::text : KWColours::textDim);
    layoutCaption (button.getButtonText(), w, h).draw (g);
}

namespace
{
/** The ink of the arranged glyphs (their outlines, not their advance boxes). */
juce::Rectangle<float> inkBounds (const juce::GlyphArrangement& glyphs)
{
    juce::Path outlines;
    glyphs.createPath (outlines);
    return outlines.getBounds();
}
} // namespace

juce::GlyphArrangement KWGridSelectorButtonLAF::layoutCaption (const juce::String& text, float w, float h) const
{
    const juce::Rectangle<float> cell (0.0f, 0.0f, (float) juce::roundToInt (w), (float) juce::roundToInt (h));
    const auto inner = cell.reduced (captionMargin * juce::jmin (cell.getWidth(), cell.getHeight()));
    const auto trimmed = text.trim();
    auto font = fontBold ((float) fontPercent * h / 100.0f, 0.1f);

    juce::GlyphArrangement glyphs;

    if (trimmed.isEmpty() || inner.isEmpty())
        return glyphs;

    // Squeezed as far as the framework squeezes a line, a caption still too wide would lose its
    // ends to an ellipsis: it is drawn smaller instead, just enough to fit.
    const auto minimumScale = juce::Font::getDefaultMinimumHorizontalScaleFactor();
    const auto squeezed = font.getStringWidthFloat (trimmed) * minimumScale;

    if (squeezed > 0.98f * inner.getWidth())
        font = font.withHeight (font.getHeight() * 0.98f * inner.getWidth() / squeezed);

    // Glyph outlines can reach past their advance boxes; a few tries settle the size on the ink.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        glyphs.clear();
        glyphs.addFittedText (font, trimmed, inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight(), juce::Justification::centred, 1, minimumScale);

        auto ink = inkBounds (glyphs);
        // The trailing kerning is part of the line's width but shows no ink: centre the ink.
        glyphs.moveRangeOfGlyphs (0, -1, cell.getCentreX() - ink.getCentreX(), 0.0f);
        ink = inkBounds (glyphs);

        if (inner.contains (ink))
            break;

        const auto shrink = 0.97f * juce::jmin (inner.getWidth() / juce::jmax (ink.getWidth(), 1.0e-3f), inner.getHeight() / juce::jmax (ink.getHeight(), 1.0e-3f), 1.0f);
        font = font.withHeight (font.getHeight() * shrink);
    }

    return glyphs;
}
