#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The pad-number combo of a saved sequence row: accent while a pad ("1" to "16") is chosen,
    background for "-" (the first item) or nothing; the lower corners turn square while the popup
    is open, so the box joins the menu below it. A selection outside the combo's items counts as
    nothing selected.

    Message thread only.
*/
class KWFastPresetComboLAF : public juce::LookAndFeel_V4
{
public:
    KWFastPresetComboLAF() = default;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g,
                            const juce::Rectangle<int>& area,
                            bool isSeparator,
                            bool isActive,
                            bool isHighlighted,
                            bool isTicked,
                            bool hasSubMenu,
                            const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWFastPresetComboLAF)
};
