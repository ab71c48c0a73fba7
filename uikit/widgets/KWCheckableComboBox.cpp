/*
 * Implements a drop-down box whose rows are built once by addItem and shown again at each opening.
 * The items vector holds the check states that count; a row's trigger only mirrors them and is
 * read again through refreshRows and resized. A click on a row ends the menu with its id, which
 * popupClosed turns into the selection, while a click on a trigger goes through setItemChecked
 * with the menu still open. Listeners hear of a check or a selection after it is stored, so they
 * can query the box at once.
 */
#include "uikit/widgets/KWCheckableComboBox.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"
#include "uikit/KWPopupParent.h"

#include <cmath>

//==================================================================================================
KWCheckableComboBox::KWCheckableComponent::KWCheckableComponent (KWCheckableComboBox& ownerBox, int itemIndex, const juce::String& itemText)
    : juce::PopupMenu::CustomComponent (false)
    , owner (&ownerBox)
    , index (itemIndex)
    , text (itemText)
    , hasTrigger (ownerBox.hasTriggers())
{
    triggerButton.setLookAndFeel (&triggerLookAndFeel);
    triggerButton.setWantsKeyboardFocus (false);
    // The row hears the trigger's mouse events too; the handlers tell the two apart by
    // eventComponent. The button does not toggle itself on a click, so mouseUp has to do it.
    triggerButton.addMouseListener (this, false);

    if (hasTrigger)
        addAndMakeVisible (triggerButton);
}

KWCheckableComboBox::KWCheckableComponent::~KWCheckableComponent()
{
    triggerButton.removeMouseListener (this);
    triggerButton.setLookAndFeel (nullptr);
}

void KWCheckableComboBox::KWCheckableComponent::resized()
{
    if (! hasTrigger)
        return;

    // resized is also the row's refresh: it copies the stored check into the trigger, which is why
    // refreshRows calls it without a change of size.
    if (isEnabled() && owner != nullptr)
        triggerButton.setToggleState (owner->isItemChecked (index), juce::dontSendNotification);

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto s = juce::jmin (W, H);
    const auto e = 0.25f * H;
    const auto narrow = 0.1f * (H + 2.0f * e);
    // The button reaches beyond the row because its look insets the icon by a quarter of its
    // height. A row of 120 × 20 gives x 98, y -5, 24 × 30, and so an icon area of 9 × 15 within
    // the row.
    triggerButton.setBounds (juce::Rectangle<float> (W - s, 0.0f, s, H).expanded (e).reduced (narrow, 0.0f).toNearestInt());
}

void KWCheckableComboBox::KWCheckableComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    const auto h = owner != nullptr ? owner->getHeight() : getHeight();
    idealHeight = h;
    // The two extra heights leave room for the text's margins and the trigger's square at the
    // right.
    idealWidth = (int) std::ceil (fontBold (0.45f * (float) h, 0.1f).getStringWidthFloat (text)) + 2 * h;
}

void KWCheckableComboBox::KWCheckableComponent::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    if (isEnabled() && hovered)
        g.fillAll (KWColours::background);

    const auto selected = owner != nullptr && owner->getSelectedIndex() == index;
    g.setColour (selected ? KWColours::accent : KWColours::text);
    g.setFont (fontBold (0.45f * H, 0.1f));
    g.drawFittedText (text,
                      juce::Rectangle<float> (3.0f + 0.25f * H, 3.0f, W - H - 6.0f - 0.25f * H, H - 6.0f).toNearestInt(),
                      juce::Justification::topLeft,
                      1);
}

void KWCheckableComboBox::KWCheckableComponent::paintOverChildren (juce::Graphics& g)
{
    // Done after the children so that the veil dims the trigger along with the text.
    if (! isEnabled())
        g.fillAll (KWColours::panelBackground.withAlpha ((juce::uint8) 0xbf));
}

void KWCheckableComboBox::KWCheckableComponent::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled() || owner == nullptr)
        return;

    if (e.eventComponent == this)
    {
        // Closes the menu with this row's id; the box's callback selects it.
        triggerMenuItem();
        return;
    }

    if (hasTrigger && e.eventComponent == &triggerButton)
    {
        const auto checked = ! triggerButton.getToggleState();
        triggerButton.setToggleState (checked, juce::dontSendNotification);
        owner->setItemChecked (index, checked);
    }
}

void KWCheckableComboBox::KWCheckableComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The two clicks before it have toggled this item twice already (checked and back).
    if (! isEnabled() || owner == nullptr || ! hasTrigger || e.eventComponent != &triggerButton)
        return;

    owner->sendAllToggled();
    resized();
}

void KWCheckableComboBox::KWCheckableComponent::mouseEnter (const juce::MouseEvent&)
{
    // Moving from the row onto its trigger sends an exit and then an enter, so the highlight stays
    // on.
    hovered = true;
    repaint();
}

void KWCheckableComboBox::KWCheckableComponent::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

//==================================================================================================
KWCheckableComboBox::KWCheckableComboBox (bool withTriggersToUse)
    : popupLookAndFeel (std::make_shared<KWComboBoxLAF> (0.5f, juce::Justification::centred))
    , withTriggers (withTriggersToUse)
{
    // The menu does not own its look; popupLookAndFeel has to stay alive as long as a menu uses
    // it.
    menu.setLookAndFeel (popupLookAndFeel.get());
    setColour (juce::TextButton::buttonColourId, KWColours::background);
    setColour (juce::TextButton::textColourOnId, KWColours::accent);
}

KWCheckableComboBox::~KWCheckableComboBox()
{
    // An open popup would keep its rows (and the look that draws them) on screen after the box;
    // its result then finds the box gone and is dropped.
    if (popupOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

// Items are appended whatever the id, so calls must come in order with ids 1, 2, 3. The row's
// index and popupClosed both rely on id - 1 being the position in items.
void KWCheckableComboBox::addItem (int itemId, const juce::String& itemText, bool enabled)
{
    items.push_back ({ itemText, enabled, false });

    auto row = std::make_unique<KWCheckableComponent> (*this, itemId - 1, itemText);
    row->setEnabled (enabled);
    // The plain pointer is taken before the move hands the row to the menu.
    rows.push_back (row.get());
    menu.addCustomItem (itemId, std::move (row), nullptr, itemText);
}

juce::String KWCheckableComboBox::getItemText (int index) const
{
    return isInside (index) ? items[(size_t) index].text : juce::String();
}

bool KWCheckableComboBox::isItemEnabled (int index) const
{
    return isInside (index) && items[(size_t) index].enabled;
}

KWCheckableComboBox::KWCheckableComponent* KWCheckableComboBox::getRow (int index) const
{
    return index >= 0 && index < (int) rows.size() ? rows[(size_t) index] : nullptr;
}

void KWCheckableComboBox::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void KWCheckableComboBox::setItemChecked (int index, bool checked)
{
    // An unchanged value stops here, so a listener that writes the same check back does not set
    // off another round of calls.
    if (! isInside (index) || items[(size_t) index].checked == checked)
        return;

    items[(size_t) index].checked = checked;

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->checkableComboBoxItemChecked (this);
}

void KWCheckableComboBox::setItemCheckedSilently (int index, bool checked)
{
    // The row's trigger is not touched; it shows the new check after the next refreshRows, at the
    // latest when the popup opens again.
    if (isInside (index))
        items[(size_t) index].checked = checked;
}

bool KWCheckableComboBox::isItemChecked (int index) const
{
    return isInside (index) && items[(size_t) index].checked;
}

void KWCheckableComboBox::setSelectedIndex (int index)
{
    // A model value outside the items selects nothing rather than naming a missing item.
    selectedIndex = isInside (index) ? index : -1;
    repaint();
}

void KWCheckableComboBox::sendAllToggled()
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->checkableComboBoxAllToggled (this);

    // Comes after the listeners because they are the ones that change the checks; the rows then
    // pick up the result.
    refreshRows();
}

void KWCheckableComboBox::refreshRows()
{
    for (auto* row : rows)
    {
        row->resized();
        row->repaint();
    }
}

//==================================================================================================
void KWCheckableComboBox::mouseDown (const juce::MouseEvent&)
{
    // The button base never sees the press, so the box makes no click of its own.
    if (popupOpen || ! isEnabled())
        return;

    // Set before the menu is shown: it blocks a second opening and turns the arrow up at the
    // repaint below. popupClosed clears it.
    popupOpen = true;
    auto* popupParent = KWPopupParent::enclosing (this);
    // Brings in checks that were set silently while the popup was closed.
    refreshRows();

    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withParentComponent (popupParent);
    menu.showMenuAsync (options, [safeThis = juce::Component::SafePointer<KWCheckableComboBox> (this), look = popupLookAndFeel] (int result)
                        {
        juce::ignoreUnused (look);
        if (safeThis != nullptr)
            safeThis->popupClosed (result); });

    repaint();
}

void KWCheckableComboBox::popupClosed (int result)
{
    popupOpen = false;

    // A menu closed without a choice returns 0. Id 3 selects index 2, and choosing the item
    // already selected notifies nobody.
    if (result > 0 && isInside (result - 1) && result - 1 != selectedIndex)
    {
        selectedIndex = result - 1;
        sendSelectionChanged();
    }

    repaint();
}

void KWCheckableComboBox::sendSelectionChanged()
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->checkableComboBoxSelectionChanged (this);
}

//==================================================================================================
void KWCheckableComboBox::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.setColour (KWColours::surface);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 0.5f * H);

    // A darker rounded end behind the arrow.
    g.setColour (juce::Colour (0xff32305d));
    g.fillRoundedRectangle (0.25f * W + 0.077f * H, 0.077f * H, juce::jmax (0.0f, 0.75f * W - 0.154f * H), juce::jmax (0.0f, 0.846f * H), 0.5f * H);
    g.setColour (KWColours::surface);
    // Covers the left part of the dark shape, leaving only its end visible: at 120 × 20 the shape
    // spans about 31.5 to 118.5 and this fill stops at 98.4.
    g.fillRect (0.5f * H, 0.05f * H, juce::jmax (0.0f, W - 1.58f * H), 0.9f * H);

    paintTextAndArrow (g);
}

void KWCheckableComboBox::paintTextAndArrow (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    if (isInside (selectedIndex))
    {
        g.setColour (findColour (juce::TextButton::textColourOnId));
        g.setFont (fontBold (0.37f * H, 0.1f));
        g.drawFittedText (items[(size_t) selectedIndex].text,
                          juce::Rectangle<float> (0.45f * H, 0.0f, juce::jmax (0.0f, W - 1.65f * H), H).toNearestInt(),
                          juce::Justification::centredLeft,
                          1);
    }

    const auto b = juce::jmax (0.0f, W - 0.4f * H);
    const auto a = juce::jmin (0.25f * H, b);
    const auto* arrow = popupOpen ? iconDropDownArrowUp() : iconDropDownArrowDown();
    // At 120 × 20 b is 112 and a is 5, so the arrow takes x 105 to 110 and y 8.4 to 11.6.
    arrow->drawWithin (g, { b - a - 0.1f * H, 0.42f * H, a, 0.16f * H }, juce::RectanglePlacement::stretchToFit, 1.0f);
}
