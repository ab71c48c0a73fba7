#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a caret only in the text field that has the keyboard focus. The framework's text fields
    each blink their caret on a timer of their own even while unfocused, where it never shows;
    this removes the carets of the unfocused fields below a root component (their timers go with
    them) and gives the focused field its caret back, blinking as before. Text entry is unchanged.

    Follows every focus change of the application. Message thread only.
*/
class KWCaretFocus : private juce::FocusChangeListener
{
public:
    explicit KWCaretFocus (juce::Component& rootToUse);
    ~KWCaretFocus() override;

    /** Sets every field's caret below the root by whether it has the focus now. */
    void update();

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWCaretFocus)
};
