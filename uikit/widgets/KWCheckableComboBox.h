#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "uikit/lookandfeel/KWComboBoxLAF.h"
#include "uikit/lookandfeel/TriggerButtonLAF.h"

#include <memory>
#include <vector>

/** A drop-down list with one selected item whose popup rows can also carry a check toggle (the
    "trigger"). The selection (shown in the closed box) and the set of checked items are
    independent. Clicking a row's text selects that item and closes the popup; clicking its trigger
    toggles the item's check and leaves the popup open; a double click on a trigger asks the owner
    to check or uncheck everything.

    The popup opens asynchronously inside the editor's main view. Its result and its rows reach the
    box only while the box exists: closing the box or the editor while the popup is open is safe.

    The box's button text is never drawn; its text-on colour is the colour of the shown item.
    Message thread only.
*/
class KWCheckableComboBox : public juce::TextButton
{
public:
    /** Receives the user's changes. Called from the most recently added listener to the first. */
    class Listener
    {
    public:
        /** An item's check changed (read it with isItemChecked). */
        virtual void checkableComboBoxItemChecked (KWCheckableComboBox*) = 0;
        /** Another item was chosen (read it with getSelectedIndex). */
        virtual void checkableComboBoxSelectionChanged (KWCheckableComboBox*) = 0;
        /** The user asked to check or uncheck everything; the owner decides which. */
        virtual void checkableComboBoxAllToggled (KWCheckableComboBox*) = 0;

    protected:
        ~Listener() = default;
    };

    /** One row of the popup: the item's text and, when the box has triggers, its check toggle. */
    class KWCheckableComponent : public juce::PopupMenu::CustomComponent
    {
    public:
        KWCheckableComponent (KWCheckableComboBox& ownerBox, int itemIndex, const juce::String& itemText);
        ~KWCheckableComponent() override;

        int getIndex() const noexcept { return index; }
        bool hasTriggerButton() const noexcept { return hasTrigger; }
        juce::TextButton& getTriggerButton() noexcept { return triggerButton; }

        void paint (juce::Graphics& g) override;
        void paintOverChildren (juce::Graphics& g) override;
        void resized() override;
        void getIdealSize (int& idealWidth, int& idealHeight) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;

    private:
        // The row belongs to the menu, which an open popup keeps alive after the box has gone.
        juce::Component::SafePointer<KWCheckableComboBox> owner;
        int index;
        juce::String text;
        TriggerButtonLAF triggerLookAndFeel;
        juce::TextButton triggerButton;
        bool hasTrigger;
        // The mouse is over the row or its trigger (from the enter and exit events, which also
        // arrive from the trigger).
        bool hovered = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWCheckableComponent)
    };

    /** withTriggers: the rows carry a check toggle. */
    explicit KWCheckableComboBox (bool withTriggers);
    ~KWCheckableComboBox() override;

    /** Appends an item; ids are 1-based (id = index + 1). */
    void addItem (int itemId, const juce::String& itemText, bool enabled);
    int getNumItems() const noexcept { return (int) items.size(); }
    juce::String getItemText (int index) const;
    bool isItemEnabled (int index) const;

    /** Ignores null and listeners already added. The box does not own them; they must outlive it. */
    void addListener (Listener* listener);

    /** Stores the check and notifies when it changed; an index outside the items is ignored. */
    void setItemChecked (int index, bool checked);
    /** Stores the check without notification (to mirror a model). */
    void setItemCheckedSilently (int index, bool checked);
    bool isItemChecked (int index) const;

    /** Stores and repaints, without notification. An index outside the items selects nothing. */
    void setSelectedIndex (int index);
    /** The selected item, -1 when none. */
    int getSelectedIndex() const noexcept { return selectedIndex; }

    /** Asks the listeners to check or uncheck everything, then refreshes every row. */
    void sendAllToggled();

    bool isPopupOpen() const noexcept { return popupOpen; }
    bool hasTriggers() const noexcept { return withTriggers; }

    /** The popup's row of an item; null for an index outside the items. */
    KWCheckableComponent* getRow (int index) const;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

protected:
    /** The selected item's text and the arrow, over the box's face. */
    void paintTextAndArrow (juce::Graphics& g);

    /** Tells every listener that another item was chosen (for selections made by a subclass). */
    void sendSelectionChanged();

private:
    struct Item
    {
        juce::String text;
        bool enabled = true;
        bool checked = false;
    };

    bool isInside (int index) const noexcept { return index >= 0 && index < (int) items.size(); }
    void refreshRows();
    void popupClosed (int result);

    // Shared with the popup's callback, so the popup never outlives the look that draws it.
    std::shared_ptr<KWComboBoxLAF> popupLookAndFeel;
    juce::PopupMenu menu;
    std::vector<Item> items;
    bool popupOpen = false;
    int selectedIndex = 0;
    juce::Array<Listener*> listeners;
    bool withTriggers;
    // Owned by the menu; valid while the box holds it.
    std::vector<KWCheckableComponent*> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWCheckableComboBox)
};
