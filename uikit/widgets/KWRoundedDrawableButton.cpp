/*
 * Paints a round button in layers: base disc, face, then a drawing or the letter R, and a glow on
 * top while active. The flat style keeps only the disc and its content, without face or glow.
 */
#include "uikit/widgets/KWRoundedDrawableButton.h"

#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"

KWRoundedDrawableButton::KWRoundedDrawableButton (const juce::Drawable* activeImageToUse,
                                                  const juce::Drawable* idleImageToUse,
                                                  bool toggleableToUse,
                                                  bool darkFaceToUse)
    : juce::Button ("btn"), idleImage (idleImageToUse), activeImage (activeImageToUse), toggleable (toggleableToUse), darkFace (darkFaceToUse)
{
    setClickingTogglesState (toggleable);
    setLookAndFeel (this);
}

KWRoundedDrawableButton::~KWRoundedDrawableButton()
{
    // The look-and-feel part is destroyed before the button part: the button must not hold it then.
    setLookAndFeel (nullptr);
}

// Hovering plays no part; paintButton also ignores its two state arguments and asks here.
bool KWRoundedDrawableButton::isActive() const
{
    return isDown() || getToggleState();
}

void KWRoundedDrawableButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto active = isActive();
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // A square as high as the button, centred across it: at 60 x 40 it starts at x = 10.
    const juce::Rectangle<float> disc ((W - H) / 2.0f, 0.0f, H, H);

    g.setColour (flat ? KWColours::panelDark : KWColours::buttonSurface);
    g.fillRoundedRectangle (disc, 0.5f * H);

    // The 5 percent inset leaves a rim of the base disc around the face.
    if (! flat)
        drawButtonFace (g, disc.reduced (0.05f * H), active, darkFace ? KWColours::panelDark : KWColours::background, toggleable || pressedLook, false);

    // The box is sized from the height alone, so it stays square in a wide button.
    const auto s = H * (float) imagePercent / 100.0f;
    const juce::Rectangle<float> imageBox ((W - s) / 2.0f, (H - s) / 2.0f, s, s);

    // Text mode wins over the drawings, even when both are set; otherwise a null drawing is
    // skipped.
    if (textMode)
    {
        g.setColour (active ? KWColours::text : juce::Colour (0xff5c59aa));
        g.setFont (fontBold (0.36f * H, 0.1f));
        g.drawText ("R", juce::Rectangle<float> (0.0168f * W, 0.0f, W, H), juce::Justification::centred, false);
    }
    else if (auto* image = active ? activeImage : idleImage)
    {
        image->drawWithin (g, imageBox, juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination), 1.0f);
    }

    // Uses the image box in text mode too, and comes last so that it lies over the content.
    if (active && ! flat)
        drawRoundedGlow (g, imageBox, KWColours::text.withAlpha ((juce::uint8) 0x80), 10);
}
