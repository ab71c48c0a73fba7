/*
 * Builds one base font per embedded typeface on first use and hands out adjusted copies of it.
 */
#include "editor/KWFonts.h"

#include "KWBinaryData.h"

namespace
{
juce::Font baseFontFor (const void* data, size_t size)
{
    // Height, horizontal scale and kerning are all fixed here, so derived has only height and
    // kerning left to replace.
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, size)).withHeight (14.0f).withHorizontalScale (1.0f).withExtraKerningFactor (0.0f);
}

juce::Font derived (const juce::Font& base, float height, float extraKerning)
{
    // Both calls return a new font, so the shared static base is the same for the next caller.
    return base.withHeight (height).withExtraKerningFactor (extraKerning);
}
} // namespace

juce::Font fontBold (float height, float extraKerning)
{
    static const juce::Font base = baseFontFor (KWBinaryData::LeagueSpartanBold_otf, KWBinaryData::LeagueSpartanBold_otfSize);
    return derived (base, height, extraKerning);
}

juce::Font fontSemiBold (float height, float extraKerning)
{
    static const juce::Font base = baseFontFor (KWBinaryData::InterDisplaySemiBold_otf, KWBinaryData::InterDisplaySemiBold_otfSize);
    return derived (base, height, extraKerning);
}

juce::Font fontExtraBold (float height, float extraKerning)
{
    static const juce::Font base = baseFontFor (KWBinaryData::InterDisplayExtraBold_otf, KWBinaryData::InterDisplayExtraBold_otfSize);
    return derived (base, height, extraKerning);
}
