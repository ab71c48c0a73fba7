/*
 * Tags a component through its property set, then finds the tag by walking up the parent chain.
 */
#include "uikit/KWPopupParent.h"

namespace KWPopupParent
{
static const juce::Identifier& markProperty()
{
    static const juce::Identifier name { "KWPopupParent" };
    return name;
}

void mark (juce::Component& component)
{
    component.getProperties().set (markProperty(), true);
}

juce::Component* enclosing (const juce::Component* component)
{
    if (component == nullptr)
        return nullptr;

    // Starts at the parent, so a marked component finds the next marked one outside it.
    for (auto* parent = component->getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (parent->getProperties().contains (markProperty()))
            return parent;

    return nullptr;
}
} // namespace KWPopupParent
