#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The square dice button faces and the pads button with its grid glyph. The face is a centred
    square of the button's shorter side: the accent gradient face, or a dark ringed face while
    the button (or a parent) is disabled. With the glyph, the face is filled (accent) or outlined
    (dark), and the glyph shows in every state.

    Message thread only.
*/
class KWDiceButtonLAF : public juce::LookAndFeel_V4
{
public:
    /** (false, false) for dice buttons; (true, false) the outlined pads button; (true, true) the
        filled one.
    */
    KWDiceButtonLAF (bool withGlyph, bool filled);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;

private:
    /** The dark disc with a faint ring lit from above and below; thickness in percent of r's width. */
    static void drawPlainFace (juce::Graphics& g, juce::Rectangle<float> r, float thicknessPercent);

    bool withGlyph;
    bool filled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWDiceButtonLAF)
};
