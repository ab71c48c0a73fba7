#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A raised round icon button (the chord editor's, its tabs', the arpeggiator's and the
    sequencer's tool buttons): a disc of the button's height with the accent face, its active or
    idle drawing (or the letter "R" in text mode) and a glow while active. Active while held down or
    toggled on; hovering changes nothing. A toggleable (or pressedLook) button shows the flat face
    colour until active; a flat one shows no face and no glow.

    The button is its own look-and-feel and lets go of it before that part of itself is destroyed.
    The drawings are not owned and must outlive the button; both may be null in text mode.
    Message thread only.
*/
class KWRoundedDrawableButton : public juce::Button,
                                public juce::LookAndFeel_V4
{
public:
    /** toggleable: clicking toggles the state; darkFace: the face colour is panelDark instead of
        background.
    */
    KWRoundedDrawableButton (const juce::Drawable* activeImage, const juce::Drawable* idleImage, bool toggleable, bool darkFace);
    ~KWRoundedDrawableButton() override;

    /** Side of the image square in percent of the height. */
    int imagePercent = 37;
    /** Face drawn in its pressed style even when not toggleable. */
    bool pressedLook = false;
    /** No raised face and no glow; the disc in panelDark. */
    bool flat = false;
    /** Draw the letter "R" instead of an image. */
    bool textMode = false;

    /** Active: held down or toggled on. */
    bool isActive() const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const juce::Drawable* idleImage;
    const juce::Drawable* activeImage;
    bool toggleable;
    bool darkFace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWRoundedDrawableButton)
};
