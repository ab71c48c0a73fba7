/*
 * Draws and sizes the popup menus of small combo boxes and centres the box's own text. Backgrounds
 * and item sizes come from helpers in KWSmallComboPopup, while rows go through drawItem.
 */
#include "editor/lookandfeel/KWSmallComboLAF.h"

#include "editor/lookandfeel/KWSmallComboPopup.h"

void KWSmallComboLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    KWSmallComboPopup::drawBackground (g, width, height);
}

void KWSmallComboLAF::drawPopupMenuItem (juce::Graphics& g,
                                         const juce::Rectangle<int>& area,
                                         bool,
                                         bool isActive,
                                         bool isHighlighted,
                                         bool isTicked,
                                         bool,
                                         const juce::String& text,
                                         const juce::String&,
                                         const juce::Drawable*,
                                         const juce::Colour*)
{
    // A disabled row is passed on as not highlighted, even under the mouse; separator, submenu,
    // shortcut, icon and colour arguments are ignored.
    drawItem (g, area, isHighlighted && isActive, isTicked, text);
}

void KWSmallComboLAF::getIdealPopupMenuItemSize (const juce::String& text, bool, int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    KWSmallComboPopup::idealItemSize (getPopupMenuFont(), text, standardMenuItemHeight, idealWidth, idealHeight);
}

juce::Component* KWSmallComboLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // With no parent set in the options this is null, and JUCE then opens the menu as a desktop
    // window.
    return options.getParentComponent();
}

void KWSmallComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setFont (getComboBoxFont (box));

    // Skips the repaint when the label is already centred.
    if (label.getJustificationType() != juce::Justification::centred)
    {
        label.setJustificationType (juce::Justification::centred);
        label.repaint();
    }

    // The label fills the whole box, with no room kept for an arrow, so centred text sits in the
    // box's middle.
    label.setBounds (box.getLocalBounds());
}
