#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "uikit/KWColours.h"

/** A flat round icon button (the overlays' close buttons): a disc in the idle or active colour
    with the matching drawing centred on it. Active while held down or toggled on; hovering
    changes nothing. The button is its own look-and-feel and lets go of it before that part of
    itself is destroyed.

    The drawings are not owned and must outlive the button. Message thread only.
*/
class KWRoundDrawableButton : public juce::TextButton,
                              public juce::LookAndFeel_V4
{
public:
    KWRoundDrawableButton (const juce::Drawable* activeImage, const juce::Drawable* idleImage);
    ~KWRoundDrawableButton() override;

    /** Stores both disc colours and repaints. */
    void setColours (juce::Colour activeColour, juce::Colour idleColour);

    /** Image box size in percent of the button's width and of its height. */
    int imagePercent = 45;

    /** Active: held down or toggled on. */
    bool isActive() const;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;

private:
    const juce::Drawable* activeImage;
    const juce::Drawable* idleImage;
    juce::Colour idleColour = KWColours::background;
    juce::Colour activeColour = KWColours::accent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWRoundDrawableButton)
};
