/*
 * Draws a combo box and its popup menu so that the two read as one shape. The box is painted as a
 * bare filled path, and its text comes from the combo's own label, which positionComboBoxText
 * stretches over it. Menu background and item sizing go through KWSmallComboPopup, while rows are
 * painted here. No state is kept: each call works from its arguments.
 */
#include "editor/lookandfeel/KWFastPresetComboLAF.h"

#include "editor/KWColours.h"
#include "editor/KWFonts.h"
#include "editor/lookandfeel/KWSmallComboPopup.h"

void KWFastPresetComboLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    KWSmallComboPopup::drawBackground (g, width, height);
}

void KWFastPresetComboLAF::drawPopupMenuItem (juce::Graphics& g,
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
    const auto x = area.getX();
    const auto y = area.getY();
    // The cell is inset by one pixel per side; the clamp keeps areas under two pixels from giving
    // negative sizes.
    const auto w = juce::jmax (0, area.getWidth() - 2);
    const auto h = juce::jmax (0, area.getHeight() - 2);

    if (isHighlighted && isActive)
    {
        g.setColour (KWColours::menuHighlight);
        g.fillRect (x + 1, y + 1, w, h);
    }

    // Side margin of 5% of the width, at most 5: an area 100 wide gives w = 98 and m = 4, so the
    // text gets 90 pixels.
    const auto m = (int) juce::jmin (0.05f * (float) w, 5.0f);
    g.setColour (isTicked ? KWColours::accent : KWColours::text);
    // Only the height is replaced, so text follows the row: h = 20 gives 13.
    g.setFont (getPopupMenuFont().withHeight (0.65f * (float) h));
    g.drawFittedText (text, x + m + 1, y + 1, juce::jmax (0, w - 2 * m), h, juce::Justification::centred, 1, 0.0f);
}

juce::Font KWFastPresetComboLAF::getPopupMenuFont()
{
    return fontBold (23.0f, 0.1f);
}

void KWFastPresetComboLAF::getIdealPopupMenuItemSize (const juce::String& text, bool, int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    KWSmallComboPopup::idealItemSize (getPopupMenuFont(), text, standardMenuItemHeight, idealWidth, idealHeight);
}

juce::Component* KWFastPresetComboLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}

void KWFastPresetComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const auto closed = ! box.isPopupActive();

    juce::Path shape;
    // The last two flags round the lower corners.
    shape.addRoundedRectangle (0.0f, 0.0f, w, h, 0.5f * h, 0.5f * h, true, true, closed, closed);

    // Relies on "-" staying at index 0.
    g.setColour (KWSmallComboPopup::selectedItemIndex (box) > 0 ? KWColours::accent : KWColours::background);
    g.fillPath (shape);
}

void KWFastPresetComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setFont (fontBold (0.65f * (float) box.getHeight(), 0.1f));

    if (label.getJustificationType() != juce::Justification::centred)
    {
        label.setJustificationType (juce::Justification::centred);
        label.repaint();
    }

    // The full width is used because drawComboBox paints no arrow.
    label.setBounds (box.getLocalBounds());
}
