/*
 * Paints the about box from a table of text rows and lays two invisible buttons over it.
 * Positions, band heights and font sizes are fractions of the panel's height, so the layout scales
 * with it, while the bands span the full width. The buttons draw no text of their own: the address
 * the user sees is painted, and the link button has to lie over that spot. The row table and the
 * link's bounds in resized() therefore belong together.
 */
#include "panels/overlays/KWInfoPanel.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"

namespace
{
enum class Face
{
    bold,
    semiBold
};

// One line of text. With a height of 500, y = 0.216 puts the band at 108 and f = 0.02 gives a 10
// pixel font. A null text marks a row whose words paint() supplies.
struct Row
{
    float y, h, f;
    Face face;
    juce::Colour colour;
    const char* text;
};
} // namespace

KWInfoPanel::TransparentButton::TransparentButton()
    : juce::Button ({})
{
}

KWInfoPanel::KWInfoPanel()
    : closeArea (std::make_unique<TransparentButton>()), webLink (std::make_unique<juce::HyperlinkButton> (juce::String(), juce::URL (webAddress)))
{
    // The close area goes in first, so the link added after it lies on top and gets the clicks in
    // its own band.
    addAndMakeVisible (*closeArea);
    addAndMakeVisible (*webLink);
}

KWInfoPanel::~KWInfoPanel() = default;

juce::String KWInfoPanel::noticeText (int year)
{
    return juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + juce::String (year)
           + " Kestrelwave. Tonewisp is free software under the GNU General Public License v3.";
}

void KWInfoPanel::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.setColour (KWColours::background);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.01f * H, W, H));

    const auto title = juce::String ("Tonewisp") + " Version " + "1.0.0";
    const auto notice = noticeText (juce::Time::getCurrentTime().getYear());

    const Row rows[] = {
        { 0.0f, 0.355f, 0.03f, Face::bold, KWColours::accent, nullptr },
        { 0.216f, 0.055f, 0.02f, Face::bold, KWColours::textDim, "Developers" },
        { 0.271f, 0.015f, 0.02f, Face::bold, KWColours::text, "The Tonewisp developers" },
        { 0.286f, 0.055f, 0.02f, Face::bold, KWColours::text, "Built with JUCE (GPLv3), Boost (Boost Software License) and FFTW (GPL)" },
        { 0.342f, 0.055f, 0.02f, Face::bold, KWColours::textDim, "UI + Visual Design" },
        { 0.397f, 0.015f, 0.02f, Face::bold, KWColours::text, "The Tonewisp designers" },
        { 0.412f, 0.055f, 0.02f, Face::bold, KWColours::text, "Fonts: League Spartan and Inter (SIL Open Font License 1.1)" },
        { 0.499f, 0.015f, 0.02f, Face::bold, KWColours::textDim, "Administrative Assistant" },
        { 0.514f, 0.055f, 0.02f, Face::bold, KWColours::text, "The Kestrelwave team" },
        { 0.579f, 0.055f, 0.02f, Face::bold, KWColours::text, "Special thanks to all Beta testers!" },
        { 0.669f, 0.04f, 0.02f, Face::bold, KWColours::textDim, nullptr },
        { 0.709f, 0.04f, 0.02f, Face::semiBold, KWColours::textDim, nullptr },
    };

    const auto last = (int) std::size (rows) - 1;
    for (int i = 0; i <= last; ++i)
    {
        const auto& row = rows[i];
        // Null rows are told apart by position: the first is the title, the last the address
        // without its scheme, one in between the notice. A new row at either end would change
        // which text they get.
        const auto text = row.text != nullptr ? juce::String (row.text)
                          : i == 0            ? title
                          : i == last         ? juce::String (webAddress).fromFirstOccurrenceOf ("://", false, false)
                                              : notice;
        g.setFont (row.face == Face::bold ? fontBold (row.f * H, 0.1f) : fontSemiBold (row.f * H, 0.1f));
        g.setColour (row.colour);
        // One line centred on its band, even a band lower than the font; squeezed sideways only
        // when a very narrow box cannot hold it.
        const juce::Rectangle<float> band (0.0f, row.y * H, W, row.h * H);
        g.drawFittedText (text, band.getSmallestIntegerContainer(), juce::Justification::centred, 1, 0.7f);
    }
}

void KWInfoPanel::resized()
{
    const auto H = (float) getHeight();
    closeArea->setBounds (getLocalBounds());
    // Runs from 0.65 to 0.75 of the height and so covers the painted address row at 0.709 to
    // 0.749.
    webLink->setBounds (0, juce::roundToInt (0.65f * H), getWidth(), juce::roundToInt (0.10f * H));
}
