#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** While it lives, hands the keyboard focus of the next file dialog of JUCE's own that takes it
    (where neither typing nor Tab reaches a field) to the dialog's name field, its text selected,
    so a name can be typed at once. Once only, so a later choice of the user's stands. Made just
    before a juce::FileChooser is launched and dropped when it finishes. Message thread only.
*/
class KWFileDialogFocus : public juce::FocusChangeListener
{
public:
    KWFileDialogFocus();
    ~KWFileDialogFocus() override;

    void globalFocusChanged (juce::Component* focused) override;

    /** The name field of a file dialog of JUCE's own (a juce::FileBrowserComponent in it), or
        null.
    */
    static juce::TextEditor* nameFieldOf (juce::Component& dialog);

private:
    bool handedOver = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWFileDialogFocus)
};
