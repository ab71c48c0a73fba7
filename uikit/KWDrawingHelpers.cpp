/*
 * Paints button faces, shadows, outlines and glows, and fades components in or ends their
 * animation. Corners, offsets and line widths are mostly fractions of the rectangles passed in, so
 * the drawings scale with the widget. The painting functions change the fill of the Graphics they
 * are given and do not restore it. The two animation functions work on the desktop's shared
 * animator.
 */
#include "uikit/KWDrawingHelpers.h"

#include "uikit/KWColours.h"

namespace
{
const juce::Colour outlineLeft { 0xff936deb };
const juce::Colour outlineRight { 0xff4f46a3 };

/** The framework's rounded rectangle, each corner limited to half the shape's width and height. */
juce::Path roundedPath (const juce::Rectangle<float>& r, float cornerX, float cornerY)
{
    juce::Path p;
    p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), juce::jmin (cornerX, r.getWidth() * 0.5f), juce::jmin (cornerY, r.getHeight() * 0.5f), true, true, true, true);
    return p;
}
} // namespace

void drawButtonFace (juce::Graphics& g, const juce::Rectangle<float>& r, bool highlighted, juce::Colour colour, bool down, bool on)
{
    const auto gradientFill = [&] (bool brighten)
    {
        const auto centre = brighten ? KWColours::accentLight.brighter (0.1f) : KWColours::accentLight;
        const auto rim = KWColours::accentDeep.withAlpha ((juce::uint8) 0x99);
        // The radial gradient ends near the top left corner, not at the side. For a 40 pixel
        // square its radius is about 27.7, so the circle's edge at 20 shows a blend roughly 72% of
        // the way to the rim colour.
        const auto edge = juce::Point<float> (r.getX() + 0.01f * r.getHeight(), r.getY() + 0.01f * r.getHeight());
        return juce::ColourGradient (centre, r.getCentre(), rim, edge, true);
    };

    // Idle buttons get the gradient, brightened under the mouse. A button that is down or on keeps
    // the gradient only while highlighted, brightened if it is down but not on; otherwise it is
    // filled with the flat colour.
    if (! down && ! on)
        g.setGradientFill (gradientFill (highlighted));
    else if (highlighted)
        g.setGradientFill (gradientFill (down && ! on));
    else
        g.setColour (colour);

    const auto corner = 0.5f * r.getWidth();
    const auto shape = roundedPath (r, corner, corner);
    g.fillPath (shape);

    // The sheen fades out at half the height, so the lower rim gets none. The stroke is centred on
    // the edge: at a width of 40 it is 2 pixels thick, one of them outside r.
    g.setGradientFill (juce::ColourGradient (KWColours::text.withAlpha ((juce::uint8) 0x0f), 0.0f, r.getY(), juce::Colours::transparentBlack, 0.0f, r.getY() + 0.5f * r.getHeight(), false));
    g.strokePath (shape, juce::PathStrokeType (0.05f * r.getWidth()));
}

void drawRoundedShadow (juce::Graphics& g,
                        const juce::Rectangle<float>& area,
                        const juce::Rectangle<float>& reference,
                        float alpha,
                        float cornerPercent,
                        bool useShorterSide)
{
    // For a 60 by 30 area the shorter side gives a shape 30 wide, moved in by 15. In an area
    // taller than wide, the longer side makes the shape overhang left and right.
    const auto d = useShorterSide ? juce::jmin (area.getWidth(), area.getHeight()) : juce::jmax (area.getWidth(), area.getHeight());
    const juce::Rectangle<float> shape (area.getX() + (area.getWidth() - d) * 0.5f, area.getY(), d, area.getHeight());
    const auto corner = cornerPercent * 0.01f * reference.getHeight();

    juce::Path p;
    p.addRoundedRectangle (shape.getX(), shape.getY(), shape.getWidth(), shape.getHeight(), juce::jmin (d * 0.5f, corner), juce::jmin (area.getHeight() * 0.5f, corner), true, true, true, true);
    p.closeSubPath();

    // Limited before the conversion, since a value above 255 would not fit the byte.
    const auto alphaByte = (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, alpha) * 255.0f);
    // The offset is cut to whole pixels: a reference height of 40 gives 0.6 and so no shift, 67
    // gives 1.
    const juce::DropShadow shadow (KWColours::black.withAlpha (alphaByte), 10, { 0, (int) (0.015f * reference.getHeight()) });
    shadow.drawForPath (g, p);
}

void drawGradientOutline (juce::Graphics& g, const juce::Rectangle<float>& r, int cornerPercent, float thicknessPercent)
{
    const auto thickness = thicknessPercent * 0.01f * r.getHeight();

    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (! (thickness > 0.0f))
        return;

    g.setGradientFill (juce::ColourGradient (outlineLeft, r.getX(), 0.0f, outlineRight, r.getRight(), 0.0f, false));

    // For 100 by 40 the inset is 2 and the outline runs along a 96 by 36 rectangle. Half the
    // stroke falls outside that, so it stays within r up to a thickness of 10 percent.
    const auto inset = 0.05f * r.getHeight();
    const juce::Rectangle<float> shrunk (r.getX() + inset, r.getY() + inset, juce::jmax (0.0f, r.getWidth() - 2.0f * inset), juce::jmax (0.0f, r.getHeight() - 2.0f * inset));
    g.drawRoundedRectangle (shrunk, (float) cornerPercent * 0.01f * r.getHeight(), thickness);
}

void drawRoundedGlow (juce::Graphics& g, const juce::Rectangle<float>& r, juce::Colour colour, int radius)
{
    // Deliberately larger than fits; roundedPath limits it, so 100 by 40 gets corners 40 wide and
    // 20 high.
    const auto corner = r.getHeight();
    const juce::DropShadow glow (colour, radius, {});
    glow.drawForPath (g, roundedPath (r, corner, corner));
}

void fadeInComponent (juce::Component* c, int milliseconds)
{
    if (c == nullptr || (c->isVisible() && c->getAlpha() >= 1.0f))
        return;

    // Alpha goes to 0 before the component is shown, so it cannot flash at full opacity. The
    // current bounds are passed as the target, which leaves only the alpha to animate.
    c->setAlpha (0.0f);
    c->setVisible (true);
    juce::Desktop::getInstance().getAnimator().animateComponent (c, c->getBounds(), 1.0f, milliseconds, false, 1.0, 1.0);
}

void cancelComponentAnimation (juce::Component* c)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (c != nullptr && animator.isAnimating (c))
        animator.cancelAnimation (c, true);
}
