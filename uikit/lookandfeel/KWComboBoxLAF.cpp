/*
 * Draws combo boxes and the popup menus they open, and gives the menu's window a drop shadow. The
 * box supplies the menu's options; the menu then comes back here for its item sizes, parent,
 * window set-up and painting. The object remembers the window it last prepared and listens for its
 * deletion, so that neither the pointer nor the shadow outlasts it.
 */
#include "uikit/lookandfeel/KWComboBoxLAF.h"
#include "uikit/lookandfeel/KWSmallComboPopup.h"

#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"
#include "uikit/KWPopupParent.h"

KWComboBoxLAF::KWComboBoxLAF (float scaleToUse, juce::Justification justification)
    : scale (scaleToUse), labelJustification (justification)
{
    // A transparent background tells the framework the popup window is not opaque, so the rounded
    // shadow around it shows.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
}

KWComboBoxLAF::~KWComboBoxLAF()
{
    stopFollowingWindow();
}

// Must run before this object goes away, or the window would later call a listener that no longer
// exists. Does nothing when no window is followed.
void KWComboBoxLAF::stopFollowingWindow()
{
    if (popupWindow != nullptr)
        popupWindow->removeComponentListener (this);

    popupWindow = nullptr;
    shadower.reset();
}

//==================================================================================================
void KWComboBoxLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The frame is what the second fill leaves uncovered: one pixel on each side.
    g.setColour (juce::Colour (0xff3a386b));
    g.fillRect (0, 0, width, height);
    g.setColour (KWColours::surface);
    g.fillRect (1, 1, juce::jmax (0, width - 2), juce::jmax (0, height - 2));
}

void KWComboBoxLAF::drawPopupMenuItem (juce::Graphics& g,
                                       const juce::Rectangle<int>& area,
                                       bool isSeparator,
                                       bool isActive,
                                       bool isHighlighted,
                                       bool isTicked,
                                       bool,
                                       const juce::String& text,
                                       const juce::String&,
                                       const juce::Drawable*,
                                       const juce::Colour*)
{
    const auto x = (float) area.getX();
    const auto y = (float) area.getY();
    const auto w = (float) juce::jmax (0, area.getWidth() - 2);
    const auto h = (float) juce::jmax (0, area.getHeight() - 2);

    if (isSeparator)
    {
        g.setColour (KWColours::text);
        // An item area of 102 by 7 gives w = 100 and h = 5: a bar 80 by 3, placed 11 across and 2
        // down.
        g.fillRect (x + 1.0f + 0.1f * w, y + 1.0f + 0.2f * h, 0.8f * w, 0.6f * h);
        return;
    }

    if (isHighlighted && isActive)
    {
        g.setColour (KWColours::menuHighlight);
        g.fillRect (area);
    }

    // A ticked item is told apart by its colour; no tick mark is drawn.
    g.setColour (isTicked ? KWColours::accent : KWColours::text);
    g.setFont (getPopupMenuFont().withHeight (0.45f * h));
    // In a 22-pixel row h is 20, so the text starts 8 pixels in and ends 8 before the right edge.
    // The final zero selects JUCE's default limit for squeezing text.
    g.drawFittedText (text,
                      juce::roundToInt (x + 1.0f + 0.35f * h),
                      juce::roundToInt (y + 1.0f),
                      juce::roundToInt (juce::jmax (0.0f, w - 0.7f * h)),
                      juce::roundToInt (h),
                      juce::Justification::centredLeft,
                      1,
                      0.0f);
}

void KWComboBoxLAF::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    g.setColour (KWColours::textDim);
    g.setFont (getPopupMenuFont().withHeight (0.40f * (float) (area.getHeight() - 2)));
    g.drawFittedText (sectionName, area.reduced (1), juce::Justification::centred, 1, 0.0f);
}

juce::Font KWComboBoxLAF::getPopupMenuFont()
{
    // Item and header drawing replace this height but keep the typeface and kerning.
    return fontBold (12.0f, 0.1f);
}

void KWComboBoxLAF::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    KWSmallComboPopup::idealItemSize (getPopupMenuFont(), text, standardMenuItemHeight, idealWidth, idealHeight);

    // A separator takes a fifth of a normal row, but at least 4 pixels: 30 becomes 6, while 15
    // would give 3 and becomes 4.
    if (isSeparator)
        idealHeight = juce::jmax (4, (int) ((float) idealHeight * 0.2f));
}

// An explicitly chosen parent wins, then the marked component around the target. With a null
// result JUCE opens the menu as a desktop window of its own.
juce::Component* KWComboBoxLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    if (auto* parent = options.getParentComponent())
        return parent;

    if (auto* target = options.getTargetComponent())
        return KWPopupParent::enclosing (target);

    return nullptr;
}

void KWComboBoxLAF::preparePopupMenuWindow (juce::Component& newWindow)
{
    // The previous window is let go first: its later deletion must not take the new shadow.
    if (popupWindow != &newWindow)
        stopFollowingWindow();

    shadower.reset();
    shadower = std::make_unique<juce::DropShadower> (juce::DropShadow (KWColours::black.withAlpha ((juce::uint8) 0x80), 10, { 2, 0 }));
    shadower->setOwner (&newWindow);

    // Preparing the same window again renews its shadow without registering the listener a second
    // time.
    if (popupWindow != &newWindow)
    {
        newWindow.addComponentListener (this);
        popupWindow = &newWindow;
    }
}

void KWComboBoxLAF::componentBeingDeleted (juce::Component& component)
{
    if (&component != popupWindow)
        return;

    component.removeComponentListener (this);
    popupWindow = nullptr;
    shadower.reset();
}

//==================================================================================================
void KWComboBoxLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (darkFace ? juce::Colour (0xff22203f) : KWColours::panelDark);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.5f * h);

    // In a 200 by 40 box the chevron's cell starts at 172 and is 12 wide.
    if (auto* chevron = box.isPopupActive() ? iconChevronUp (true) : iconChevronDown (true))
        chevron->drawWithin (g, { w - 0.7f * h, 0.0f, juce::jmax (0.0f, 0.3f * h), h }, juce::RectanglePlacement::centred, 1.0f);

    // The dark face ends with its fill and chevron; the outline and letter belong to the other
    // face.
    if (darkFace)
        return;

    drawGradientOutline (g, { 0.0f, 0.0f, w, h }, 45, 3.0f);

    g.setColour (KWColours::accent);
    g.setFont (fontBold (0.35f * h, 0.1f));
    g.drawFittedText ("Q",
                      { juce::roundToInt (0.15f * w), juce::roundToInt (0.01f * w), width, height },
                      juce::Justification::centredLeft,
                      1,
                      1.0f);
}

// In a 200 by 40 box the label starts at 20 and is 152 wide, so it ends at 172, where the
// chevron's cell begins. In a 40 by 40 box the width comes to 0, and the limits keep it from going
// negative.
void KWComboBoxLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto w = (float) box.getWidth();
    const auto h = (float) box.getHeight();
    const auto d = juce::jmin (w, 0.5f * h);
    const auto labelWidth = juce::jmax (0.0f, (w - d) - juce::jmin (w - d, 0.7f * h));

    label.setFont (fontBold ((float) (box.getHeight() * 35) * 0.01f, 0.1f));
    label.setBounds (juce::roundToInt (d),
                     juce::roundToInt (0.02f * h + 1.0f),
                     juce::roundToInt (labelWidth),
                     juce::roundToInt (juce::jmax (0.0f, h - 2.0f)));

    // Set only on a difference, so a repeated layout causes no extra repaint.
    if (label.getJustificationType() != labelJustification)
    {
        label.setJustificationType (labelJustification);
        label.repaint();
    }
}

juce::PopupMenu::Options KWComboBoxLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label&)
{
    // Separators and section headers have the id 0 and are left out, and the iterator does not
    // enter submenus. The + 1 below keeps at least one column for an empty menu.
    int itemsWithId = 0;

    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        if (it.getItem().itemID != 0)
            ++itemsWithId;

    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        // Past 200 items the columns needed would exceed the limit; the menu then scrolls.
        .withMinimumNumColumns (juce::jmin (itemsWithId / rowsPerColumn + 1, maxColumns))
        .withMaximumNumColumns (maxColumns)
        .withStandardItemHeight ((int) ((float) box.getHeight() * 0.95f));
}
