/*
 * Builds the header column and title shared by the editors that derive from this component, places
 * them and paints what lies beneath them. A derived editor calls layoutHeader from its own layout;
 * paint then works from the bounds stored there, so glyph and shadows follow the parts without a
 * second set of positions. The title text chooses between two variants of die glyph, title
 * position and title shadow.
 */
#include "panels/chord/KWChordConfigurationTabCommon.h"

#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"

namespace
{
// Rounds position and size separately, so the right edge can differ from the rounded exact edge: x
// 10.4 with width 20.4 ends at 30, while 30.8 would round to 31.
juce::Rectangle<int> roundedRect (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}
} // namespace

KWChordConfigurationTabCommon::KWChordConfigurationTabCommon (const juce::String& titleToUse)
    : infinityButton (iconInfinitySmall (true), iconInfinitySmall (false), true, false)
    , lockButton (iconLock (true), iconLock (false), true, false)
    , resetButton (iconUndoSmall (true), iconUndoSmall (false), false, false)
    , title (titleToUse)
    , titleLabel ("title", titleToUse)
{
    diceButton.setLookAndFeel (&diceLookAndFeel);

    infinityButton.imagePercent = 22;
    lockButton.imagePercent = 19;
    resetButton.imagePercent = 22;
    resetButton.pressedLook = true;

    titleLabel.setColour (juce::Label::textColourId, KWColours::text);
    glow.setGlowProperties (3.0f, KWColours::white.withAlpha ((juce::uint8) 0x33), { 0, 0 });
    titleLabel.setComponentEffect (&glow);

    addAndMakeVisible (infinityButton);
    addAndMakeVisible (lockButton);
    addAndMakeVisible (resetButton);
    addAndMakeVisible (diceButton);
    addAndMakeVisible (titleLabel);
}

KWChordConfigurationTabCommon::~KWChordConfigurationTabCommon()
{
    // The look-and-feel member dies before the button that uses it.
    diceButton.setLookAndFeel (nullptr);
    // The glow is declared after the label and so dies before it; the label must not keep the
    // pointer.
    titleLabel.setComponentEffect (nullptr);
}

void KWChordConfigurationTabCommon::layoutHeader (juce::Rectangle<float> area)
{
    const auto ax = area.getX();
    const auto ay = area.getY();
    const auto aw = area.getWidth();
    const auto ah = area.getHeight();

    const auto x = 0.041f * aw + ax;
    const auto w = 0.088f * aw;
    const auto h = 0.15f * ah;

    // For an area of 400 by 300 at the origin the three switches are 35 by 45, with their tops at
    // 114, 172 and 231.
    infinityButton.setBounds (roundedRect (x, 0.38f * ah + ay, w, h));
    lockButton.setBounds (roundedRect (x, 0.574f * ah + ay, w, h));
    resetButton.setBounds (roundedRect (x, 0.77f * ah + ay, w, h));

    // The die is a square centred above the infinity switch.
    const auto inf = infinityButton.getBounds().toFloat();
    // The centre comes from the infinity switch's bounds after rounding, so the die lines up with
    // the pixels really used. In a 400 by 300 area the side is the smaller of 54 and 61.5, and the
    // die's centre lies 75.9 above that of the switch.
    const auto s = juce::jmax (0.0f, juce::jmin (0.135f * aw, 0.205f * ah));
    diceButton.setBounds (roundedRect (inf.getX() + inf.getWidth() / 2.0f - s / 2.0f,
                                       inf.getY() + inf.getHeight() / 2.0f - s / 2.0f - 0.253f * ah,
                                       s,
                                       s));

    // The label starts at k - 0.5 of the width, 0.744 or 0.762, and is half the width wide, so it
    // runs past the area's right edge. Its text starts at the left, as is the default for a JUCE
    // label.
    const auto k = isVelocityTitle() ? 1.244f : 1.262f;
    titleLabel.setFont (fontBold (0.062f * ah, 0.1f));
    titleLabel.setBounds (roundedRect (k * aw - 0.5f * aw, -0.011f * ah, 0.5f * aw, 0.2f * ah));
}

void KWChordConfigurationTabCommon::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const juce::Rectangle<float> reference (0.0f, 0.0f, W, H);

    // 1. The die's glyph, wider than the button's square face.
    if (auto* glyph = isVelocityTitle() ? iconDice3Control() : iconDice4Control())
    {
        // For a square face of side 54, d is 53.9 and e is 24.1, so the glyph's box is about 102
        // wide. The last term of each coordinate moves its centre 12 to the right and 15.3 up from
        // the middle of the face.
        const auto b = diceButton.getBounds().toFloat();
        const auto d = juce::jmin (b.getWidth(), 0.999f * b.getHeight());
        const auto e = 0.4456f * b.getHeight();
        const auto side = juce::jmax (0.0f, 2.0f * e + d);
        const juce::Rectangle<float> box (b.getX() + (b.getWidth() - d) / 2.0f - e + 0.2224f * b.getHeight(),
                                          b.getY() + (b.getHeight() - d) / 2.0f - e - 0.283085f * b.getHeight(),
                                          side,
                                          side);
        glyph->drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
    }

    // 2. The buttons' shadows.
    for (auto* c : { static_cast<juce::Component*> (&diceButton), static_cast<juce::Component*> (&infinityButton), static_cast<juce::Component*> (&lockButton), static_cast<juce::Component*> (&resetButton) })
        drawRoundedShadow (g, c->getBounds().toFloat(), reference, 0.32f, 16.0f, true);

    // 3. The title strip's shadow.
    if (isVelocityTitle())
    {
        // Only a thin band of the label casts the shadow: with the header laid out over a 400 by
        // 300 editor the label is 200 by 60, and the strip is 80 by 7.2.
        const auto t = titleLabel.getBounds().toFloat();
        const juce::Rectangle<float> strip (t.getX(),
                                            t.getY() + 0.103f * H,
                                            juce::jmax (0.0f, t.getWidth() - 0.3f * W),
                                            juce::jmax (0.0f, t.getHeight() - 0.176f * H));
        drawRoundedShadow (g, strip, reference, 0.2f, 16.0f, true);
    }
}
