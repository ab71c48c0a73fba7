#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Glowing text buttons, optionally on a dark pill: the header's and the pads panel's text
    buttons, the settings panel's buttons, the tempo dialog's "Set", and the base of every
    KWMultiButton.

    The text is bright while the button is toggled on or held down and dim otherwise; with glowing
    text the look gives the buttons it draws its glow as their component effect. Because a
    component keeps its effect by plain pointer, the look takes its glow back from every button
    still showing it when it is destroyed, so a button that outlives the look never paints through
    a dead effect.

    Message thread only.
*/
class KWHeaderButtonLAF : public juce::LookAndFeel_V4
{
public:
    /** style 1: text glows while the button is toggled on or down; 0: no glow. */
    explicit KWHeaderButtonLAF (int style);
    ~KWHeaderButtonLAF() override;

    /** Text at 42 % instead of 45 % of the button height. */
    bool largeText = false;
    /** Draw the dark pill behind the text (accent-tinted while down). */
    bool filledBackground = false;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    void drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool highlighted, bool down) override;

    /** The glow given to glowing buttons (its colour tells whether it shows). */
    const juce::GlowEffect& getGlow() const noexcept { return glow; }
    bool glowsText() const noexcept { return glowText; }

private:
    juce::GlowEffect glow;
    bool glowText;
    std::vector<juce::Component::SafePointer<juce::Component>> glowingButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWHeaderButtonLAF)
};
