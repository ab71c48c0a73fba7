/*
 * Gives the small combos their pill, fonts and popup items. The base class calls drawItem for
 * popup items and takes getPopupMenuFont to measure them and getComboBoxFont to fit the box's
 * text. The pill's colour depends on the selected text, read through KWSmallComboPopup so that an
 * index outside the items is harmless.
 */
#include "uikit/lookandfeel/KWMidiMappingComboLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/lookandfeel/KWSmallComboPopup.h"

void KWMidiMappingComboLAF::drawItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool highlighted, bool ticked, const juce::String& text)
{
    const auto x = (float) area.getX();
    const auto y = (float) area.getY();
    // One pixel stays free on each side: a 100 × 24 item is painted as 98 × 22. The jmax keeps
    // tiny items from going negative.
    const auto w = (float) juce::jmax (0, area.getWidth() - 2);
    const auto h = (float) juce::jmax (0, area.getHeight() - 2);

    if (highlighted)
    {
        g.setColour (KWColours::menuHighlight);
        g.fillRect (x + 1.0f, y + 1.0f, w, h);
    }

    const auto m = juce::jmin (0.05f * w, 5.0f);
    g.setColour (ticked ? KWColours::accent : KWColours::text);
    // The font's own height counts only for measuring; here the text follows the row, 19.8 high in
    // a painted height of 22.
    g.setFont (getPopupMenuFont().withHeight (0.9f * h));
    g.drawFittedText (text,
                      juce::roundToInt (x + 1.0f + m),
                      juce::roundToInt (y + 1.0f),
                      juce::roundToInt (juce::jmax (0.0f, w - 2.0f * m)),
                      juce::roundToInt (h),
                      juce::Justification::centred,
                      1,
                      0.0f);
}

juce::Font KWMidiMappingComboLAF::getPopupMenuFont()
{
    return fontExtraBold (23.0f, 0.1f);
}

juce::Font KWMidiMappingComboLAF::getComboBoxFont (juce::ComboBox& box)
{
    return fontExtraBold (0.85f * (float) box.getHeight(), 0.1f);
}

void KWMidiMappingComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;

    juce::Path pill;
    pill.addRoundedRectangle (0.0f, 0.0f, w, h, juce::jmin (0.5f * h, 0.5f * w));

    // With nothing selected the text is empty, which is not "-", so the pill takes the accent
    // colour.
    g.setColour (KWSmallComboPopup::selectedItemText (box) == "-" ? KWColours::background : KWColours::accent);
    g.fillPath (pill);
}

juce::PopupMenu::Options KWMidiMappingComboLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // No parent is named, which is what makes the base class open the popup as a desktop window.
    // The label covers the box, so items become as high as the box.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (4)
        .withStandardItemHeight (label.getHeight());
}
