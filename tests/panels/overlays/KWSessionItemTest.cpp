/*
 * Checks the preset row component on its own: how a delete click reaches the registered listeners,
 * what happens when a listener destroys the row during that pass, and where the button sits. A
 * recording listener appends its id to a vector owned by the test, so one comparison covers both
 * who was called and in what order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "panels/overlays/KWSessionItem.h"

namespace KWSessionItemTests
{
struct Recorder : KWSessionItem::Listener
{
    Recorder (std::vector<int>& callsToUse, int idToUse)
        : calls (callsToUse), id (idToUse) {}

    void deleteClicked (KWSessionItem*) override
    {
        calls.push_back (id);

        // The id is stored before the hook runs, because the hook may destroy the item that is
        // making this call.
        if (onCall)
            onCall();
    }

    std::vector<int>& calls;
    int id;
    std::function<void()> onCall;
};

TEST (SessionItem, DeleteButtonCallsEachListenerOnceTheLastRegisteredFirst)
{
    std::vector<int> calls;
    Recorder first (calls, 1), second (calls, 2);
    KWSessionItem item;

    item.addListener (&first);
    item.addListener (&second);
    // A second registration of first and a null pointer add no calls: the expected result is still
    // 2, then 1.
    item.addListener (&first);
    item.addListener (nullptr);

    item.notifyDeleteClicked();
    EXPECT_EQ (calls, (std::vector<int> { 2, 1 }));
}

TEST (SessionItem, ListenerThatDeletesTheRowEndsTheCalls)
{
    std::vector<int> calls;
    Recorder first (calls, 1), second (calls, 2);
    auto item = std::make_unique<KWSessionItem>();
    item->addListener (&first);
    item->addListener (&second);

    // As a list box does when the row's preset is gone.
    second.onCall = [&item]
    { item.reset(); };
    item->notifyDeleteClicked();

    EXPECT_EQ (item, nullptr);
    // first was still waiting for its turn, so a lone 2 shows that the calls stopped once the row
    // was gone.
    EXPECT_EQ (calls, (std::vector<int> { 2 }));
}

TEST (SessionItem, DeleteButtonSitsNearTheRightEdgeAndTheRowPassesClicksOn)
{
    KWSessionItem item;
    item.setBounds (0, 0, 300, 30);

    EXPECT_EQ (item.deleteButton.getName(), "remove");
    EXPECT_EQ (item.deleteButton.getBounds(), juce::Rectangle<int> (253, 4, 22, 22));

    bool self = true, children = false;
    item.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}

} // namespace KWSessionItemTests
