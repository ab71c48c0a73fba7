#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The component inside the editor in which popup menus open (the main view marks itself), found
    by look-and-feels and widgets without knowing the editor's own classes. Message thread.
*/
namespace KWPopupParent
{
/** Makes `component` the popup parent of everything inside it. */
void mark (juce::Component& component);

/** The nearest marked component enclosing `component` (itself not counted); null when there is
    none, such as outside an editor.
*/
juce::Component* enclosing (const juce::Component* component);
} // namespace KWPopupParent
