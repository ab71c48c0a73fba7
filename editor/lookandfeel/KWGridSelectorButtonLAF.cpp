#include "editor/lookandfeel/KWGridSelectorButtonLAF.h"

#include "editor/KWColours.h"
#include "editor/KWDrawingHelpers.h"
#include "editor/KWFonts.h"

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
    const auto text = button.getButtonText();
    auto font = fontBold ((float) fontPercent * h / 100.0f, 0.1f);

    // A caption wider than its cell even when squeezed as far as the framework squeezes text
    // would be cut off with an ellipsis ("I  VI  VII" in a small window): it is drawn smaller.
    const auto squeezed = font.getStringWidthFloat (text) * juce::Font::getDefaultMinimumHorizontalScaleFactor();
    const auto available = 0.9f * w;

    if (squeezed > available)
        font = font.withHeight (font.getHeight() * available / squeezed);

    g.setFont (font);
    g.drawFittedText (text, 0, 0, juce::roundToInt (w), juce::roundToInt (h), juce::Justification::centred, 1, 0.0f);
}
