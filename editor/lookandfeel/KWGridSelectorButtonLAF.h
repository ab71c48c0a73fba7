#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The cells of the preset grids: a rounded cell with its text, brighter and outlined while the
    cell is toggled on or held down. Instances: the note-preset grid (40, false) and the
    rhythmic-preset grid (27, true).

    Message thread only.
*/
class KWGridSelectorButtonLAF : public juce::LookAndFeel_V4
{
public:
    /** fontPercent: text height in percent of the cell height; darkVariant: the rhythmic grid's
        darker cells.
    */
    KWGridSelectorButtonLAF (int fontPercent, bool darkVariant);

    /** Draws the cell and its text. */
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    /** The cell fill while off and while on. */
    juce::Colour offColour() const noexcept;
    juce::Colour onColour() const noexcept;

private:
    int fontPercent;
    bool darkVariant;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWGridSelectorButtonLAF)
};
