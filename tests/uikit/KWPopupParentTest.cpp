/*
 * Checks that the popup parent lookup climbs to the closest marked ancestor, and gives null when
 * there is none or when the start is null.
 */
#include <gtest/gtest.h>

#include "uikit/KWPopupParent.h"

namespace KWPopupParentTests
{
TEST (KWPopupParent, TheNearestMarkedComponentAboveIsThePopupParent)
{
    juce::Component outer, marked, middle, inner, unmarked, lone;
    outer.addChildComponent (marked);
    marked.addChildComponent (middle);
    // The chain is now outer, marked, middle, inner, so a walk up from inner must stop at marked
    // before reaching outer.
    middle.addChildComponent (inner);
    outer.addChildComponent (unmarked);
    KWPopupParent::mark (outer);
    KWPopupParent::mark (marked);

    const struct
    {
        const juce::Component* from;
        const juce::Component* expected;
    } cases[] = {
        { &inner, &marked },
        { &middle, &marked },
        { &marked, &outer }, // itself not counted
        { &unmarked, &outer },
        { &outer, nullptr },
        { &lone, nullptr },
        { nullptr, nullptr },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KWPopupParent::enclosing (c.from), c.expected);
}
} // namespace KWPopupParentTests
