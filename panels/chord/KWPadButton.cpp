/*
 * Draws a square pad centred in its button, acting as its own look-and-feel so that the button's
 * paint calls come back to this object. hasChord selects between the empty and filled appearance,
 * and setChord and clearChord change it and refresh both painting and layout. The number is a
 * child label, painted after the pad's own background and text.
 */
#include "panels/chord/KWPadButton.h"

#include "core/KWChordNaming.h"
#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"

KWPadButton::KWPadButton (int padIndex)
    : index (padIndex)
    , numberLabel (std::make_unique<juce::Label> ("padNumLabel", juce::String (padIndex + 1)))
{
    setLookAndFeel (this);
    numberLabel->setJustificationType (juce::Justification::centred);
    numberLabel->setComponentEffect (&glow);
    addAndMakeVisible (*numberLabel);
}

KWPadButton::~KWPadButton()
{
    // The look is this object itself: detach it before the look-and-feel base goes.
    setLookAndFeel (nullptr);
    // The label points at the glow member, so it is destroyed while that still exists.
    numberLabel.reset();
}

void KWPadButton::setChord (const KWChord& newChord)
{
    chord = newChord;
    hasChord = true;
    repaint();
    // The size is unchanged, but resized also picks the number's colour from hasChord.
    resized();
}

void KWPadButton::clearChord()
{
    // The old chord stays stored; the drawing code checks hasChord before using it.
    hasChord = false;
    repaint();
    resized();
}

void KWPadButton::resized()
{
    const auto h = (float) getHeight();
    // Left edge of the centred square. A 120 by 80 pad gives 20, with a number box 24 wide.
    const auto g = (getWidth() - getHeight()) / 2;
    const auto side = juce::roundToInt (juce::jmax (0.0f, 0.3f * h));

    numberLabel->setFont (fontBold (0.14f * h, 0.1f));
    numberLabel->setColour (juce::Label::textColourId, hasChord ? KWColours::text : KWColours::textDim);
    numberLabel->setBounds (g, 0, side, side);
}

juce::Colour KWPadButton::innerColour (int padIndex, bool down) noexcept
{
    const auto base = juce::Colour (padIndex < 8 ? 0xff7056dfu : 0xffef4775u);
    return down ? base.brighter (0.1f) : base;
}

juce::Colour KWPadButton::outerColour (int padIndex) noexcept
{
    return juce::Colour (padIndex < 8 ? 0xff312467u : 0xff5c2865u);
}

void KWPadButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto s = juce::jmin (w, h);
    const auto dx = (w - s) / 2;
    const auto dy = (h - s) / 2;
    const auto sf = (float) s;

    if (! hasChord)
    {
        g.setColour (KWColours::background);
    }
    else
    {
        const auto down = button.getState() == juce::Button::buttonDown;
        // Radial, from the centre to a point just inside the top-left corner, so the corners reach
        // the outer colour while the edge midpoints stop about 72% of the way.
        g.setGradientFill (juce::ColourGradient (innerColour (index, down),
                                                 (float) dx + sf / 2.0f,
                                                 (float) dy + sf / 2.0f,
                                                 outerColour (index),
                                                 (float) dx + 0.01f * sf,
                                                 (float) dy + 0.01f * sf,
                                                 true));
    }

    g.fillRoundedRectangle ((float) dx, (float) dy, sf, sf, 0.06f * sf);
}

void KWPadButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto h = (float) button.getHeight();
    const auto gap = (float) ((button.getWidth() - button.getHeight()) / 2);

    // Set before the early return so that an emptied pad loses its glow. The label paints after
    // this and picks up the new value.
    glow.setGlowProperties (3.0f, juce::Colours::white.withAlpha ((juce::uint8) (hasChord ? 0x33 : 0)));

    if (! hasChord)
        return;

    const juce::Drawable* glyph = nullptr;
    juce::Rectangle<float> glyphBox;

    // Both glyph boxes and the chord name end at 0.9 of the height from the square's left edge, so
    // they line up on the right: at 120 by 80, that is x = 92.
    if (chord.mode == KWChordMode::arp)
    {
        glyph = iconPadShapeWide();
        glyphBox = { gap + 0.65f * h, 0.1f * h, 0.25f * h, 0.25f * h };
    }
    else
    {
        glyph = iconPadShapeTall();
        glyphBox = { gap + 0.8f * h, 0.1f * h, 0.1f * h, 0.2f * h };
    }

    if (glyph != nullptr)
        glyph->drawWithin (g, glyphBox, juce::RectanglePlacement::centred, 0.8f);

    g.setColour (KWColours::text);
    g.setFont (fontBold (0.1f * h, 0.1f));
    g.drawFittedText (KWChordNaming::getChordName (chord),
                      juce::roundToInt (gap + 0.45f * h),
                      juce::roundToInt (0.8f * h),
                      juce::roundToInt (0.45f * h),
                      juce::roundToInt (0.2f * h),
                      juce::Justification::centredRight,
                      1,
                      0.0f);
}
