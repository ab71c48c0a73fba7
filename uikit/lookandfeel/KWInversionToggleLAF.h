#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The inversions tab's voice switches: a dark pill track with a round thumb, at the right in the
    accent colour while on, at the left and dark while off, and the toggle's label on the free side.
    The toggle keeps the width its owner gives it.

    Message thread only.
*/
class KWInversionToggleLAF : public juce::LookAndFeel_V4
{
public:
    KWInversionToggleLAF() = default;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override {}

    /** The thumb's square on a W × H toggle (before it is grown into the disc). */
    static juce::Rectangle<float> thumbSquare (float w, float h, bool on);

    /** The integer square the label is fitted into: left of the thumb when on, right of it when off. */
    static juce::Rectangle<int> labelArea (float w, float h, bool on);

    /** The track's colour. */
    static constexpr juce::uint32 trackColour = 0xff2a2746;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWInversionToggleLAF)
};
