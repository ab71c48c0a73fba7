/*
 * Watches the desktop's focus changes and moves the focus from a file dialog to its editable name
 * field, once per instance.
 */
#include "uikit/KWFileDialogFocus.h"

KWFileDialogFocus::KWFileDialogFocus()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KWFileDialogFocus::~KWFileDialogFocus()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void KWFileDialogFocus::globalFocusChanged (juce::Component* focused)
{
    // The dialog itself holds the focus it is given on opening.
    if (handedOver || dynamic_cast<juce::FileChooserDialogBox*> (focused) == nullptr)
        return;

    // Without a field the flag stays clear, so a later focus change can still be served.
    if (auto* field = nameFieldOf (*focused))
    {
        handedOver = true;
        field->grabKeyboardFocus();
    }
}

juce::TextEditor* KWFileDialogFocus::nameFieldOf (juce::Component& dialog)
{
    // Within a browser only direct children that are not read-only count; elsewhere the search
    // goes depth first.
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&dialog))
    {
        for (auto* child : browser->getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && ! field->isReadOnly())
                return field;

        return nullptr;
    }

    for (auto* child : dialog.getChildren())
        if (auto* field = nameFieldOf (*child))
            return field;

    return nullptr;
}
