/*
 * Walks the component tree below the root, at construction and again at each focus change, and
 * switches each text field's caret by where the focus lies.
 */
#include "editor/KWCaretFocus.h"

namespace
{
void setCarets (juce::Component& c, const juce::Component* focused)
{
    // A field also counts as focused when one of its descendants holds the focus.
    if (auto* field = dynamic_cast<juce::TextEditor*> (&c))
        field->setCaretVisible (focused != nullptr && (focused == field || field->isParentOf (focused)));

    for (auto* child : c.getChildren())
        setCarets (*child, focused);
}
} // namespace

KWCaretFocus::KWCaretFocus (juce::Component& rootToUse)
    : root (rootToUse)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    update();
}

KWCaretFocus::~KWCaretFocus()
{
    // Leaves the desktop, which would otherwise keep calling a deleted listener.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void KWCaretFocus::update()
{
    setCarets (root, juce::Component::getCurrentlyFocusedComponent());
}

void KWCaretFocus::globalFocusChanged (juce::Component* focused)
{
    // A field outside the root (a pop-up's) keeps the caret the framework gave it.
    setCarets (root, focused);
}
