#pragma once

#include "uikit/lookandfeel/KWSmallComboLAF.h"

/** The small pill combos of the settings panel's list rows (output channel, controller number):
    accent unless they show "-", large centred text, popups as desktop windows in up to 4 columns.
    A selection outside the combo's items counts as nothing selected.

    Message thread only.
*/
class KWMidiMappingComboLAF : public KWSmallComboLAF
{
public:
    KWMidiMappingComboLAF() = default;

    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;

private:
    void drawItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool highlighted, bool ticked, const juce::String& text) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWMidiMappingComboLAF)
};
