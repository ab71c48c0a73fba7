#include "uikit/lookandfeel/KWSmallComboLAF.h"

#include "uikit/KWFonts.h"
#include "uikit/lookandfeel/KWSmallComboPopup.h"

namespace
{
/** A plain juce::Label's side borders, kept where the box has room for them. */
constexpr int labelSideBorder = 5;
} // namespace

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
    drawItem (g, area, isHighlighted && isActive, isTicked, text);
}

void KWSmallComboLAF::getIdealPopupMenuItemSize (const juce::String& text, bool, int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    KWSmallComboPopup::idealItemSize (getPopupMenuFont(), text, standardMenuItemHeight, idealWidth, idealHeight);
}

juce::Component* KWSmallComboLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}

void KWSmallComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label's side borders are fixed pixels while the box follows the editor's size: on a small
    // box they give way first, then the font shrinks to the widest choice, so none is cut short.
    const auto font = getComboBoxFont (box);
    const auto squeeze = label.getMinimumHorizontalScale() > 0.0f ? label.getMinimumHorizontalScale() : juce::Font::getDefaultMinimumHorizontalScaleFactor();
    auto widestText = box.getText();
    auto widest = font.getStringWidthFloat (widestText);

    // One walk over the items, each measured once: looking an item up by its index walks the
    // menu from its start, and the settings rows hold more than a hundred choices each.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
    {
        const auto& item = it.getItem();

        if (item.itemID == 0)
            continue;

        const auto width = font.getStringWidthFloat (item.text);

        if (width > widest)
        {
            widest = width;
            widestText = item.text;
        }
    }

    const auto border = label.getBorderSize();
    auto side = labelSideBorder;

    while (side > 1 && widest * squeeze > 0.98f * (float) (box.getWidth() - 2 * side))
        --side;

    label.setBorderSize ({ border.getTop(), side, border.getBottom(), side });
    label.setFont (fontFittingWidth (font, widestText, (float) (box.getWidth() - 2 * side), squeeze));

    if (label.getJustificationType() != juce::Justification::centred)
    {
        label.setJustificationType (juce::Justification::centred);
        label.repaint();
    }

    label.setBounds (box.getLocalBounds());
}
