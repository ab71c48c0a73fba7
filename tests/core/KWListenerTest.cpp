/*
 * Subscribes a KWListener to KWValue sources and checks both sides once it is destroyed or told to
 * detach. The values outlive their listener, so a subscription left behind would show as an extra
 * call.
 */
#include "core/KWValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace KWListenerTests
{
TEST (KWListener, DestructionDetachesFromEverySourceItSubscribedTo)
{
    KWValue<int> a;
    KWValue<std::array<int, 5>> b;
    std::vector<int> calls;

    {
        KWListener listener;
        a.connect (&listener, [&] (int)
                   { calls.push_back (1); });
        a.bind (&listener, [&] (int)
                { calls.push_back (2); });
        b.connect (&listener, [&] (const std::array<int, 5>&)
                   { calls.push_back (3); });
        // One entry per subscription, not per source: two on a and one on b.
        EXPECT_EQ (listener.bindings.size(), 3u);
    }

    a.setValue (1, 1);
    b.setValue ({ 1 }, 1);
    // bind ran its callback once on the spot and connect did not, so the single 2 was there before
    // either setValue call.
    EXPECT_EQ (calls, std::vector<int> { 2 });
    EXPECT_EQ (a.getNumCallbacks(), 0u);
    EXPECT_EQ (b.getNumCallbacks(), 0u);
}

TEST (KWListener, UnbindAllDetachesButKeepsTheListenerUsable)
{
    KWValue<int> value;
    KWListener listener;
    int calls = 0;
    value.connect (&listener, [&] (int)
                   { ++calls; });
    value.connect (&listener, [&] (int)
                   { ++calls; });

    listener.unbindAll();
    value.setValue (1, 1);
    EXPECT_EQ (calls, 0);
    EXPECT_TRUE (listener.bindings.empty());

    value.unbind (&listener);
    KWListener neverSubscribed;
    neverSubscribed.unbindAll();
}

} // namespace KWListenerTests
