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

    /** The caption as drawn in a cell of width w and height h: one line, centred, at the look's
        size unless that would bring a glyph closer to the cell's edge than the margin; then
        squeezed sideways as far as the framework squeezes text, and only then drawn smaller.
    */
    juce::GlyphArrangement layoutCaption (const juce::String& text, float w, float h) const;

    /** The clear space kept between the caption's glyphs and every edge of the cell, as a
        fraction of the cell's shorter side.
    */
    static constexpr float captionMargin = 0.1f;

private:
    int fontPercent;
    bool darkVariant;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWGridSelectorButtonLAF)
};
