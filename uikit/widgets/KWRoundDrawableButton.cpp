/*
 * Paints a disc and a centred drawing, both chosen by one active test. As its own look-and-feel,
 * the button has TextButton's painting call back into drawButtonBackground here.
 */
#include "uikit/widgets/KWRoundDrawableButton.h"

KWRoundDrawableButton::KWRoundDrawableButton (const juce::Drawable* activeImageToUse, const juce::Drawable* idleImageToUse)
    : activeImage (activeImageToUse), idleImage (idleImageToUse)
{
    // Clicks never flip the toggle state; it changes only when code sets it.
    setClickingTogglesState (false);
    setLookAndFeel (this);
}

KWRoundDrawableButton::~KWRoundDrawableButton()
{
    // The look-and-feel part is destroyed before the button part: the button must not hold it then.
    setLookAndFeel (nullptr);
}

void KWRoundDrawableButton::setColours (juce::Colour active, juce::Colour idle)
{
    activeColour = active;
    idleColour = idle;
    repaint();
}

bool KWRoundDrawableButton::isActive() const
{
    return isDown() || getToggleState();
}

void KWRoundDrawableButton::drawButtonBackground (juce::Graphics& g, juce::Button&, const juce::Colour&, bool, bool)
{
    const auto active = isActive();
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.setColour (active ? activeColour : idleColour);
    g.fillEllipse (0.0f, 0.0f, W, H);

    // At a width of 40 and 45 percent the box is 18 wide and starts at 11.
    const auto w = W * (float) imagePercent / 100.0f;
    const auto h = H * (float) imagePercent / 100.0f;

    // A null drawing leaves the plain disc. fillDestination keeps the proportions and covers the
    // box, so a drawing of another shape reaches beyond it.
    if (auto* image = active ? activeImage : idleImage)
        image->drawWithin (g, { (W - w) / 2.0f, (H - h) / 2.0f, w, h }, juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination), 1.0f);
}
