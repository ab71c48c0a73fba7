/*
 * Draws a compact combo box and its popup rows. The box's fill follows the selected item's index
 * and its lower corners follow the popup's open state, both read afresh on each paint.
 */
#include "uikit/lookandfeel/KWFastPresetComboLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/lookandfeel/KWSmallComboPopup.h"

void KWFastPresetComboLAF::drawItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool highlighted, bool ticked, const juce::String& text)
{
    const auto x = area.getX();
    const auto y = area.getY();
    // Leaves one pixel free on each side of the row, so neighbouring highlights do not touch; tiny
    // rows stop at zero.
    const auto w = juce::jmax (0, area.getWidth() - 2);
    const auto h = juce::jmax (0, area.getHeight() - 2);

    if (highlighted)
    {
        g.setColour (KWColours::menuHighlight);
        g.fillRect (x + 1, y + 1, w, h);
    }

    // The side margin is 5 percent of the width, at most 5: a width of 78 gives 3.9, cut to 3.
    const auto m = (int) juce::jmin (0.05f * (float) w, 5.0f);
    g.setColour (ticked ? KWColours::accent : KWColours::text);
    // The popup font's own height is replaced to suit the row: a row 30 high has h = 28 and text
    // 18.2 high.
    g.setFont (getPopupMenuFont().withHeight (0.65f * (float) h));
    g.drawFittedText (text, x + m + 1, y + 1, juce::jmax (0, w - 2 * m), h, juce::Justification::centred, 1, 0.0f);
}

juce::Font KWFastPresetComboLAF::getPopupMenuFont()
{
    return fontBold (23.0f, 0.1f);
}

juce::Font KWFastPresetComboLAF::getComboBoxFont (juce::ComboBox& box)
{
    return fontBold (0.65f * (float) box.getHeight(), 0.1f);
}

void KWFastPresetComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const auto closed = ! box.isPopupActive();

    juce::Path shape;
    shape.addRoundedRectangle (0.0f, 0.0f, w, h, 0.5f * h, 0.5f * h, true, true, closed, closed);

    // Index 0 and any negative index take the background colour.
    g.setColour (KWSmallComboPopup::selectedItemIndex (box) > 0 ? KWColours::accent : KWColours::background);
    g.fillPath (shape);
}
