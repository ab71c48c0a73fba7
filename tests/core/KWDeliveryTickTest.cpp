/*
 * Checks that changes made on other threads reach their listeners through one shared tick on the
 * message thread. Values and signals register when built and leave when destroyed. A change under
 * a deferring scope only marks its object; the tick, run by its own timer or by an attached
 * driver, later calls the listeners once with the latest value. The tests therefore write on a
 * worker, join it and then pump messages, since without a direct deliverNow call the delivery
 * needs the message loop. The tick's counts are shared by all tests, so they are compared with a
 * starting count or required to begin at zero.
 */
#include "core/KWDeliveryTick.h"
#include "core/KWScopedDeferNotifications.h"
#include "core/KWSignal.h"
#include "core/KWValue.h"
#include "helpers/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

namespace KWDeliveryTickTests
{
bool onMessageThread()
{
    return juce::MessageManager::getInstance()->isThisTheMessageThread();
}

// Runs the function on a new thread with notifications deferred, and returns once it has finished.
// The caller is blocked in join meanwhile and pumps no messages, so when this returns the changes
// are made but still undelivered. The join also keeps the captured references valid.
template <typename Function>
void onADeferringThread (Function&& function)
{
    std::thread audio ([&]
                       {
        KWScopedDeferNotifications defer;
        function(); });
    audio.join();
}

// Each object owning a juce::Timer woke the message thread on its own phase.
static_assert (! std::is_base_of_v<juce::Timer, KWValue<int>>);
static_assert (! std::is_base_of_v<juce::Timer, KWSignal>);

TEST (KWDeliveryTick, ManyValuesAndSignalsAreServedByTheOneTickOncePerChange)
{
    constexpr int numValues = 300;
    constexpr int numSignals = 40;
    // Objects from elsewhere may be registered already, so the test checks the increase and not
    // the total.
    const auto registeredBefore = KWDeliveryTick::getNumRegistered();

    std::vector<std::unique_ptr<KWValue<int>>> values;
    std::vector<std::unique_ptr<KWSignal>> signals;
    std::vector<std::vector<int>> seen (numValues);
    std::vector<int> emissions (numSignals);
    bool allOnMessageThread = true;
    KWListener listener;

    for (int i = 0; i < numValues; ++i)
    {
        values.push_back (std::make_unique<KWValue<int>>());
        // The index is captured by value because each callback must keep its own; the loop
        // variable is gone by the time the tick calls it.
        values.back()->connect (&listener, [&, i] (int v)
                                {
            allOnMessageThread = allOnMessageThread && onMessageThread();
            seen[(size_t) i].push_back (v); });
    }

    for (int i = 0; i < numSignals; ++i)
    {
        signals.push_back (std::make_unique<KWSignal>());
        signals.back()->connect (&listener, [&, i]
                                 {
            allOnMessageThread = allOnMessageThread && onMessageThread();
            ++emissions[(size_t) i]; });
    }

    EXPECT_EQ (KWDeliveryTick::getNumRegistered(), registeredBefore + numValues + numSignals);
    EXPECT_TRUE (KWDeliveryTick::isRunning());

    onADeferringThread ([&]
                        {
        // Three writes before any delivery collapse into one: value 7 is set to 71, 72 and 73, and
        // its listener sees only 73. In the same way two emits of a signal give one call.
        for (int i = 0; i < numValues; ++i)
            for (int n = 1; n <= 3; ++n)
                values[(size_t) i]->setValue (i * 10 + n, 1);

        for (auto& signal : signals)
        {
            signal->emit();
            signal->emit();
        } });

    const auto allDelivered = [&]
    {
        for (auto& s : seen)
            if (s.empty())
                return false;

        for (auto e : emissions)
            if (e == 0)
                return false;

        return true;
    };

    // The wait ends at the first delivery to everyone; the extra pumping afterwards gives a
    // second, unwanted delivery the time to show up in the exact comparisons below.
    ASSERT_TRUE (MessagePump::runUntil (allDelivered));
    MessagePump::run (60);

    for (int i = 0; i < numValues; ++i)
        EXPECT_EQ (seen[(size_t) i], std::vector<int> { i * 10 + 3 }) << "value " << i;

    EXPECT_EQ (emissions, std::vector<int> (numSignals, 1));
    EXPECT_TRUE (allOnMessageThread);
    listener.unbindAll();
}

TEST (KWDeliveryTick, CallbacksMayDestroyAndBuildObjectsWhileTheTickDelivers)
{
    // Two values marked in the same tick, each of whose callbacks destroys the other: the one
    // walked second is gone before its turn and must never be reached.
    auto first = std::make_unique<KWValue<int>>();
    auto second = std::make_unique<KWValue<int>>();
    KWValue<int> last;
    KWListener firstListener, secondListener, lastListener;
    std::vector<int> calls;
    std::vector<std::unique_ptr<KWValue<int>>> built;
    KWListener builtListener;
    int builtCalls = 0;

    // Enough new objects to move the tick's list while it walks it, marked at once: this walk or
    // the next delivers them.
    const auto destroyOtherAndBuild = [&] (std::unique_ptr<KWValue<int>>& other, KWListener& otherListener)
    {
        // The listener lets go first, then the object is destroyed, all from within a callback of
        // the tick that has the other value still marked.
        otherListener.unbindAll();
        other.reset();

        for (int i = 0; i < 200; ++i)
        {
            built.push_back (std::make_unique<KWValue<int>>());
            built.back()->connect (&builtListener, [&] (int)
                                   { ++builtCalls; });
            // This runs on the message thread inside a callback, so the scope is needed to have
            // the write marked for the tick like one from a worker. It ends with each round of the
            // loop.
            KWScopedDeferNotifications defer;
            built.back()->setValue (1, 1);
        }
    };

    first->connect (&firstListener, [&] (int)
                    {
        calls.push_back (1);
        destroyOtherAndBuild (second, secondListener); });
    second->connect (&secondListener, [&] (int)
                     {
        calls.push_back (2);
        destroyOtherAndBuild (first, firstListener); });
    last.connect (&lastListener, [&] (int)
                  { calls.push_back (3); });

    onADeferringThread ([&]
                        {
        first->setValue (1, 1);
        second->setValue (1, 1);
        last.setValue (1, 1); });

    // Waits for two calls only: one of the pair is destroyed before its turn, so a third call
    // would be an error, and waiting for it would never end.
    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return calls.size() >= 2 && builtCalls == 200; }));
    MessagePump::run (60);

    // The result is 1, 3 or 2, 3, depending on which of the pair the tick reaches first. The test
    // accepts either, but the last value must still be served after the list has changed under the
    // walk.
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_TRUE (calls[0] == 1 || calls[0] == 2);
    EXPECT_EQ (calls[1], 3);
    EXPECT_EQ (builtCalls, 200);
    EXPECT_TRUE (first == nullptr || second == nullptr);

    builtListener.unbindAll();
    firstListener.unbindAll();
    secondListener.unbindAll();
    lastListener.unbindAll();
}

TEST (KWDeliveryTick, ObjectsBuiltOnAWorkerStartTheTickAndTheLastToLeaveStopsIt)
{
    // Only this test's objects are registered, so the tick's whole life is visible.
    ASSERT_EQ (KWDeliveryTick::getNumRegistered(), 0u);
    // A tick whose last object left on another thread stops only once messages are handled, so the
    // stop is waited for and not checked at once.
    ASSERT_TRUE (MessagePump::runUntil ([]
                                        { return ! KWDeliveryTick::isRunning(); }));

    std::unique_ptr<KWValue<int>> value;
    std::unique_ptr<KWSignal> signal;
    KWListener listener;
    std::vector<int> seen;
    int emissions = 0;

    // As a host that builds its plug-ins on a worker: the model subscribes there too.
    std::thread builder ([&]
                         {
        value = std::make_unique<KWValue<int>>();
        signal = std::make_unique<KWSignal>();
        value->connect (&listener, [&] (int v)
                        {
            EXPECT_TRUE (onMessageThread());
            seen.push_back (v); });
        signal->connect (&listener, [&]
                         { ++emissions; });

        // Opened after the subscriptions, the scope lasts to the end of the thread's function and
        // so covers both changes.
        KWScopedDeferNotifications defer;
        value->setValue (5, 1);
        signal->emit(); });
    builder.join();

    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return ! seen.empty() && emissions > 0; }));
    EXPECT_EQ (seen, std::vector<int> { 5 });
    EXPECT_EQ (emissions, 1);
    EXPECT_TRUE (KWDeliveryTick::isRunning());

    // The last to leave on the message thread frees the tick there and then.
    listener.unbindAll();
    value.reset();
    signal.reset();
    EXPECT_EQ (KWDeliveryTick::getNumRegistered(), 0u);
    EXPECT_FALSE (KWDeliveryTick::isRunning());

    // One built and destroyed on workers, never subscribed: the tick starts and stops for it.
    std::unique_ptr<KWValue<int>> loner;
    // Nothing is subscribed or written here: being built is enough to register. The tick is
    // started for it by way of the message loop, hence the pumping.
    std::thread ([&]
                 { loner = std::make_unique<KWValue<int>> (1); })
        .join();
    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return KWDeliveryTick::isRunning(); }));
    // Leaving on a worker cannot stop the tick on the spot as leaving on the message thread did
    // above, so the stop is waited for.
    std::thread ([&]
                 { loner.reset(); })
        .join();
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return ! KWDeliveryTick::isRunning(); }));
}

TEST (KWDeliveryTick, ChangeStillWaitingForItsTickDiesWithItsValue)
{
    KWListener listener, witnessListener;
    int calls = 0;
    auto value = std::make_unique<KWValue<int>>();
    auto signal = std::make_unique<KWSignal>();
    KWValue<int> witness;
    value->connect (&listener, [&] (int)
                    { ++calls; });
    signal->connect (&listener, [&]
                     { ++calls; });
    // The witness adds 100 and the others add 1, so exactly 100 at the end proves both that the
    // tick ran and that neither destroyed object called back.
    witness.connect (&witnessListener, [&] (int)
                     { calls += 100; });

    onADeferringThread ([&]
                        {
        value->setValue (1, 1);
        signal->emit();
        witness.setValue (1, 1); });

    // No messages have been pumped since the worker was joined, so both changes are still waiting
    // when their objects go.
    listener.unbindAll();
    value.reset();
    signal.reset();

    // The witness, marked in the same tick, shows the tick has run.
    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return calls >= 100; }));
    MessagePump::run (60);
    EXPECT_EQ (calls, 100);
    witnessListener.unbindAll();
}

TEST (KWDeliveryTick, ADriverStandsInForTheTimerUntilTheLastOneDetaches)
{
    KWListener listener;
    std::vector<int> seen;
    KWValue<int> value;
    value.connect (&listener, [&] (int v)
                   { seen.push_back (v); });
    ASSERT_TRUE (KWDeliveryTick::isOwnTimerRunning());
    const auto driversBefore = KWDeliveryTick::getNumDrivers();

    // Attaching is counted: two attaches need two detaches before the timer may resume.
    KWDeliveryTick::attachDriver();
    KWDeliveryTick::attachDriver();
    EXPECT_EQ (KWDeliveryTick::getNumDrivers(), driversBefore + 2);
    EXPECT_FALSE (KWDeliveryTick::isOwnTimerRunning()) << "paused while driven";
    EXPECT_TRUE (KWDeliveryTick::isRunning()) << "deliveries still run";

    onADeferringThread ([&]
                        { value.setValue (7, 1); });
    // Long enough for the timer to have delivered if it were running, which makes the empty result
    // meaningful.
    MessagePump::run (80);
    EXPECT_TRUE (seen.empty()) << "no timer delivers while a driver is attached";

    // Delivery happens inside the call, with no pumping, and clears the mark; the second call
    // below therefore finds nothing to deliver.
    KWDeliveryTick::deliverNow();
    EXPECT_EQ (seen, std::vector<int> { 7 }) << "the driver's call delivers at once";
    KWDeliveryTick::deliverNow();
    EXPECT_EQ (seen, std::vector<int> { 7 }) << "once per change";

    KWDeliveryTick::detachDriver();
    EXPECT_FALSE (KWDeliveryTick::isOwnTimerRunning()) << "another driver is still attached";
    KWDeliveryTick::detachDriver();
    EXPECT_TRUE (KWDeliveryTick::isOwnTimerRunning()) << "the timer resumes when the last driver goes";

    onADeferringThread ([&]
                        { value.setValue (8, 1); });
    // The 7 from the driver and the 8 from the resumed timer make two entries.
    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return seen.size() == 2; }));
    EXPECT_EQ (seen.back(), 8);
    listener.unbindAll();
}

} // namespace KWDeliveryTickTests
