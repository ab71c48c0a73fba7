/*
 * Holds stateless helpers that paint and measure popup items and read a combo's selection with its
 * index checked.
 */
#include "uikit/lookandfeel/KWSmallComboPopup.h"

#include "uikit/KWColours.h"

namespace KWSmallComboPopup
{
void drawBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (KWColours::popupBackground);
    g.fillRect (0, 0, width, height);
}

void idealItemSize (const juce::Font& popupFont, const juce::String& text, int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    auto font = popupFont;

    if (standardMenuItemHeight > 0)
    {
        idealHeight = standardMenuItemHeight;

        // A standard height of 24 allows a font of about 18.5, so a font of 23 is lowered before
        // the text is measured.
        if (font.getHeight() > (float) standardMenuItemHeight / 1.3f)
            font.setHeight ((float) standardMenuItemHeight / 1.3f);
    }
    else
    {
        idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    }

    // The added height is side padding, half of it at each end if the text is centred; idealHeight
    // must be set by now.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + idealHeight;
}

int selectedItemIndex (const juce::ComboBox& box)
{
    const auto index = box.getSelectedItemIndex();
    // Callers can pass the result to getItemText once they have ruled out -1.
    return juce::isPositiveAndBelow (index, box.getNumItems()) ? index : -1;
}

juce::String selectedItemText (const juce::ComboBox& box)
{
    const auto index = selectedItemIndex (box);
    return index >= 0 ? box.getItemText (index) : juce::String();
}
} // namespace KWSmallComboPopup
