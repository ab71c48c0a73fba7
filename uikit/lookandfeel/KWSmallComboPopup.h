#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Popup code shared by the settings rows' mapping combos and the presets rows' pad-number
    combos. Message thread only.
*/
namespace KWSmallComboPopup
{
/** Fills the whole popup with the popup background colour. */
void drawBackground (juce::Graphics& g, int width, int height);

/** Height: the standard item height when given (the font lowered to fit it), else 1.3 × the
    font's height; width: the text's width plus the height. Separators keep the item height.
*/
void idealItemSize (const juce::Font& popupFont, const juce::String& text, int standardMenuItemHeight, int& idealWidth, int& idealHeight);

/** The text of the combo's selected item; empty when nothing is selected or the selection lies
    outside the combo's items.
*/
juce::String selectedItemText (const juce::ComboBox& box);

/** The selected item's index, or -1 when nothing (or nothing within the items) is selected. */
int selectedItemIndex (const juce::ComboBox& box);
} // namespace KWSmallComboPopup
