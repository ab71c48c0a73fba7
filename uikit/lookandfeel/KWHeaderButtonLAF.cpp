/*
 * Paints buttons as an optional pill with text on top, the text bright or dim by state. With
 * glowing text, drawButtonText also hands the look's single glow to the button as its component
 * effect and notes the button in glowingButtons. The destructor walks that list to take the glow
 * back, so setting the effect and adding the entry belong together.
 */
#include "uikit/lookandfeel/KWHeaderButtonLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"

#include <algorithm>

KWHeaderButtonLAF::KWHeaderButtonLAF (int style)
    : glowText (style == 1)
{
    glow.setGlowProperties (2.0f, KWColours::white);
}

KWHeaderButtonLAF::~KWHeaderButtonLAF()
{
    // A deleted button reads as null here, and one that has since been given another effect keeps
    // it.
    for (auto& button : glowingButtons)
        if (button != nullptr && button->getComponentEffect() == &glow)
            button->setComponentEffect (nullptr);
}

void KWHeaderButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    if (! filledBackground)
        return;

    const auto h = (float) button.getHeight();
    g.setColour (down ? KWColours::accent.withAlpha ((juce::uint8) 0x1a) : juce::Colour (0xff22203f));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), h, 0.5f * h);
}

juce::Font KWHeaderButtonLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return fontBold ((largeText ? 0.42f : 0.45f) * (float) button.getHeight(), 0.1f);
}

void KWHeaderButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    const auto bright = down || button.getToggleState();

    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (bright ? KWColours::text : KWColours::textDim);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 0.0f);

    if (! glowText)
        return;

    if (button.getComponentEffect() != &glow)
    {
        button.setComponentEffect (&glow);
        glowingButtons.erase (std::remove_if (glowingButtons.begin(), glowingButtons.end(), [] (const auto& b)
                                              { return b == nullptr; }),
                              glowingButtons.end());
        glowingButtons.emplace_back (&button);
        // JUCE picks the effect before it runs the paint code, so a glow attached during this
        // paint shows only from the next one.
        button.repaint();
    }

    // The look's buttons share one glow, so its colour is set for this button just before JUCE
    // applies the effect. A dim button keeps the effect at alpha 0.
    glow.setGlowProperties (3.0f, KWColours::white.withAlpha ((juce::uint8) (bright ? 0x33 : 0)));
}

void KWHeaderButtonLAF::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool down)
{
    drawButtonBackground (g, button, juce::Colours::transparentBlack, false, down);
}
