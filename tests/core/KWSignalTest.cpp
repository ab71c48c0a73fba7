/*
 * Checks when a signal calls its listeners: inside emit on the message thread, or later through
 * the message loop when the emitting thread defers. Several deferred emissions waiting together
 * collapse into one call, and a listener is detached when it unbinds or is destroyed.
 */
#include "core/KWSignal.h"
#include "core/KWScopedDeferNotifications.h"
#include "helpers/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace KWSignalTests
{
TEST (KWSignal, EmitOnMessageThreadCallsBeforeReturning)
{
    KWSignal signal;
    KWListener listener;
    std::vector<int> calls;
    signal.connect (&listener, [&]
                    { calls.push_back (1); });
    signal.connect (&listener, [&]
                    { calls.push_back (2); });

    signal.emit();
    EXPECT_EQ (calls, (std::vector<int> { 1, 2 }));
}

TEST (KWSignal, DeferredEmissionsAreDeliveredOnceOnTheMessageThread)
{
    KWSignal signal;
    KWListener listener;
    int calls = 0;
    bool onMessageThread = false;
    signal.connect (&listener, [&]
                    {
        ++calls;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread(); });

    std::thread audio ([&]
                       {
        KWScopedDeferNotifications defer;
        signal.emit();
        signal.emit();
        signal.emit(); });
    // Joined before the count is read, so the test thread and the emitting thread do not touch it
    // together.
    audio.join();

    EXPECT_EQ (calls, 0);
    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return calls > 0; }));
    // Keeps the loop running after the first delivery, so an extra call queued by one of the three
    // emissions would show in the count.
    MessagePump::run (60);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);
}

TEST (KWSignal, UnbindAllAndDestructionDetachListeners)
{
    KWSignal signal;
    int calls = 0;
    KWListener kept;
    signal.connect (&kept, [&]
                    { ++calls; });
    signal.connect (&kept, [&]
                    { ++calls; });

    {
        KWListener gone;
        // Adds 100, so a call made for the destroyed listener would stand out from the two calls
        // of kept.
        signal.connect (&gone, [&]
                        { calls += 100; });
    }

    signal.emit();
    EXPECT_EQ (calls, 2);

    kept.unbindAll();
    EXPECT_TRUE (kept.bindings.empty());
    signal.emit();
    EXPECT_EQ (calls, 2);

    // A listener that left may subscribe again.
    signal.connect (&kept, [&]
                    { calls += 10; });
    signal.emit();
    EXPECT_EQ (calls, 12);
}

} // namespace KWSignalTests
