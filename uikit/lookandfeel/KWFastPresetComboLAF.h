#pragma once

#include "uikit/lookandfeel/KWSmallComboLAF.h"

/** The pad-number combo of a saved sequence row: accent while a pad ("1" to "16") is chosen,
    background for "-" (the first item) or nothing; the lower corners turn square while the popup
    is open, so the box joins the menu below it. A selection outside the combo's items counts as
    nothing selected.

    Message thread only.
*/
class KWFastPresetComboLAF : public KWSmallComboLAF
{
public:
    KWFastPresetComboLAF() = default;

    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;

private:
    void drawItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool highlighted, bool ticked, const juce::String& text) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWFastPresetComboLAF)
};
