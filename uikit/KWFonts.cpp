#include "uikit/KWFonts.h"

#include "KWBinaryData.h"

namespace
{
juce::Font baseFontFor (const void* data, size_t size)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, size)).withHeight (14.0f).withHorizontalScale (1.0f).withExtraKerningFactor (0.0f);
}

juce::Font derived (const juce::Font& base, float height, float extraKerning)
{
    return base.withHeight (height).withExtraKerningFactor (extraKerning);
}

/** The three base fonts, made once on first use. Released when JUCE shuts down rather than at
    static destruction, so the typefaces and their glyph caches are gone before JUCE's leak
    counters (statics made after them) are destroyed and report them.
*/
class EmbeddedFonts : public juce::DeletedAtShutdown
{
public:
    EmbeddedFonts()
        : bold (baseFontFor (KWBinaryData::LeagueSpartanBold_otf, KWBinaryData::LeagueSpartanBold_otfSize)), semiBold (baseFontFor (KWBinaryData::InterDisplaySemiBold_otf, KWBinaryData::InterDisplaySemiBold_otfSize)), extraBold (baseFontFor (KWBinaryData::InterDisplayExtraBold_otf, KWBinaryData::InterDisplayExtraBold_otfSize))
    {
    }

    ~EmbeddedFonts() override { clearSingletonInstance(); }

    const juce::Font bold, semiBold, extraBold;

    JUCE_DECLARE_SINGLETON (EmbeddedFonts, false)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedFonts)
} // namespace

juce::Font fontBold (float height, float extraKerning)
{
    return derived (EmbeddedFonts::getInstance()->bold, height, extraKerning);
}

juce::Font fontSemiBold (float height, float extraKerning)
{
    return derived (EmbeddedFonts::getInstance()->semiBold, height, extraKerning);
}

juce::Font fontExtraBold (float height, float extraKerning)
{
    return derived (EmbeddedFonts::getInstance()->extraBold, height, extraKerning);
}

juce::Font fontFittingWidth (const juce::Font& font, const juce::String& text, float width, float minimumHorizontalScale)
{
    // A little below the full width, for the snapping of glyphs to whole pixels.
    const auto room = 0.98f * juce::jmax (0.0f, width);
    const auto squeezed = font.getStringWidthFloat (text.trim()) * minimumHorizontalScale;

    if (squeezed <= room || squeezed <= 0.0f)
        return font;

    return font.withHeight (font.getHeight() * room / squeezed);
}
