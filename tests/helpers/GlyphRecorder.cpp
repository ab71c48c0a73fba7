/*
 * Notes each glyph on its way to the software renderer, which still draws it. The fill and font
 * last set are kept as copies, and drawGlyph reads them to add one entry to each of the four
 * lists, so the same index means the same glyph in all of them.
 */
#include "helpers/GlyphRecorder.h"

namespace LAFTestUtils
{
GlyphRecorder::GlyphRecorder (const juce::Image& image)
    : juce::LowLevelGraphicsSoftwareRenderer (image) {}

GlyphRecorder::~GlyphRecorder() = default;

void GlyphRecorder::setFill (const juce::FillType& f)
{
    fill = f;
    juce::LowLevelGraphicsSoftwareRenderer::setFill (f);
}

void GlyphRecorder::setFont (const juce::Font& f)
{
    font = f;
    juce::LowLevelGraphicsSoftwareRenderer::setFont (f);
}

void GlyphRecorder::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    glyphColours.push_back (fill.colour);
    glyphHeights.push_back (font.getHeight());
    glyphNumbers.push_back (glyphNumber);

    // Placed as the renderer places it: the outline at unit height, scaled to the font, then moved.
    juce::Path outline;
    auto typeface = font.getTypefacePtr();
    // At height 20 and horizontal scale 1, an outline box of 0.5 by 0.7 becomes 10 by 14 before t
    // is applied. A glyph without an outline still adds an empty rectangle, which keeps the lists
    // in step.
    if (typeface != nullptr && typeface->getOutlineForGlyph (glyphNumber, outline))
        glyphBounds.push_back (outline.getBoundsTransformed (juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight()).followedBy (t)));
    else
        glyphBounds.push_back ({});

    juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
}

bool GlyphRecorder::allGlyphsIn (juce::Colour c) const
{
    // No glyphs counts as false, so a drawing without text cannot pass a colour check.
    if (glyphColours.empty())
        return false;

    for (auto g : glyphColours)
        if (g != c)
            return false;

    return true;
}
} // namespace LAFTestUtils
