#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Base of the small pill combos of list rows: popups as desktop windows (unless the options name
    a parent) on the plain popup background, items sized for the popup font, and the combo's text
    centred over the whole box in getComboBoxFont. A derived look draws the box and the items and
    names the fonts.

    Message thread only.
*/
class KWSmallComboLAF : public juce::LookAndFeel_V4
{
public:
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    /** Every item, separators included, is drawn by drawItem; sub-menus, shortcuts, icons and item
        colours play no part.
    */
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
    /** Separators keep the item height. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight) override;
    /** The options' parent if they name one, else none: the popup becomes a desktop window. */
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;

    /** The label covers the whole box, its text centred in getComboBoxFont. */
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

protected:
    KWSmallComboLAF() = default;

    /** Draws one popup item; highlighted is true only for the highlighted item while it is active. */
    virtual void drawItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool highlighted, bool ticked, const juce::String& text) = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSmallComboLAF)
};
