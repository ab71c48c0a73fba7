#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace LAFTestUtils
{
/** A software renderer that also notes the fill colour, font height and bounds of every glyph
    drawn, so text colours and places are checked without reading glyph pixels. Its members are
    defined in one source file, so JUCE's renderer templates are compiled once, not in every test
    that draws with it.
*/
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecorder (const juce::Image& image);
    ~GlyphRecorder() override;

    void setFill (const juce::FillType& f) override;
    void setFont (const juce::Font& f) override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override;

    /** True when glyphs were drawn and all in this colour. */
    bool allGlyphsIn (juce::Colour c) const;

    std::vector<juce::Colour> glyphColours;
    std::vector<float> glyphHeights;
    std::vector<int> glyphNumbers;
    /** The outline bounds of every glyph as drawn, in the drawing's coordinates (for drawings
        that do not move the origin); empty for a glyph without an outline.
    */
    std::vector<juce::Rectangle<float>> glyphBounds;

private:
    juce::FillType fill;
    juce::Font font;
};
} // namespace LAFTestUtils
