/*
 * Checks a value holder that stores a value, tells its listeners when that value changes and can
 * record undo steps. Most tests connect a recorder that appends what it is given to a vector,
 * write with setValue and compare the vector, so both the number and the order of deliveries are
 * pinned down. A write on the message thread outside a defer scope is expected to arrive before
 * setValue returns, while deferred writes and writes from another thread arrive only once the
 * message loop is pumped. The typed tests run one body for an int and for an array of five ints.
 */
#include "core/KWValue.h"
#include "core/KWScopedDeferNotifications.h"
#include "helpers/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace KWValueTests
{
// Keeps what it receives in order of arrival. It is the listener and the store in one, so
// destroying it ends the subscription as well.
template <typename T>
struct Recorder : KWListener
{
    template <typename Value>
    void connectTo (Value& value)
    {
        // The callback captures this, so a connected recorder must stay at its address and must
        // not be copied or moved.
        value.connect (this, [this] (const T& v)
                       { seen.push_back (v); });
    }

    std::vector<T> seen;
};

using Voices = std::array<int, 5>;

// A record type that never compares equal, as chords are.
struct Record
{
    int data = 0;
};
} // namespace KWValueTests

// A specialisation must be declared in the namespace of its primary template, which is why the
// test namespace is closed and reopened around it. It must also come before the first use that
// would instantiate the equality of Record.
template <>
struct KWValueEquality<KWValueTests::Record> : KWValueNeverEqual
{
};

namespace KWValueTests
{
template <typename T>
class KWValueDelivery : public ::testing::Test
{
};

using DeliveryTypes = ::testing::Types<int, Voices>;
// The empty last argument fills the macro's variadic parameter, which pedantic compilers warn
// about when it is left out.
TYPED_TEST_SUITE (KWValueDelivery, DeliveryTypes, );

// lastOf and makeValue let one test body serve both types. The array carries its number in the
// last element, so lastOf gives back the n that makeValue stored, for the array as for the int.
static int lastOf (int v) { return v; }
static int lastOf (const Voices& v) { return v[4]; }
static void makeValue (int& out, int n) { out = n; }
static void makeValue (Voices& out, int n) { out = { 0, 0, 0, 0, n }; }

TYPED_TEST (KWValueDelivery, FiveDeferredWritesAreDeliveredOnceWithTheFifthValue)
{
    // Guards the choice of types: if both fell on the same side of isAtomic, the typed tests would
    // quietly cover only one of the two ways.
    static_assert (KWValue<int>::isAtomic && ! KWValue<Voices>::isAtomic);

    KWValue<TypeParam> value;
    Recorder<TypeParam> recorder;
    recorder.connectTo (value);

    {
        KWScopedDeferNotifications defer;

        for (int i = 1; i <= 5; ++i)
        {
            TypeParam v {};
            makeValue (v, i);
            value.setValue (v, KWValue<TypeParam>::notify);
        }
    }

    // Leaving the defer scope delivers nothing on the spot. The list must stay empty until the
    // loop below runs.
    EXPECT_TRUE (recorder.seen.empty());
    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return ! recorder.seen.empty(); }));
    // Pumping on after the first delivery gives a superfluous second one the time to arrive.
    // Without this the size check could pass too early.
    MessagePump::run (60);

    ASSERT_EQ (recorder.seen.size(), 1u);
    EXPECT_EQ (lastOf (recorder.seen[0]), 5);
}

TYPED_TEST (KWValueDelivery, MessageThreadWriteIsDeliveredBeforeSetValueReturns)
{
    KWValue<TypeParam> value;
    Recorder<TypeParam> recorder;
    recorder.connectTo (value);

    TypeParam v {};
    makeValue (v, 9);
    value.setValue (v, KWValue<TypeParam>::notify);

    // Nothing pumps messages before this check, so the delivery can only have happened inside
    // setValue.
    ASSERT_EQ (recorder.seen.size(), 1u);
    EXPECT_EQ (lastOf (recorder.seen[0]), 9);
}

TEST (KWValue, WriteFromAnotherThreadWithoutDeferIsDeliveredOnTheMessageThread)
{
    KWValue<int> value;
    KWListener listener;
    std::vector<bool> onMessageThread;
    value.connect (&listener, [&] (int)
                   { onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread()); });

    std::thread host ([&]
                      { value.setValue (7, 1); });
    host.join();

    // The join has ended the write, and this thread has run no messages since, so the callback
    // cannot have run on the message thread yet. An entry here would mean that the worker called
    // it.
    EXPECT_TRUE (onMessageThread.empty());
    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return ! onMessageThread.empty(); }));
    EXPECT_EQ (onMessageThread, std::vector<bool> { true });
}

TEST (KWValue, WriteFlagsDecideStoreNotifyAndUndo)
{
    struct Case
    {
        const char* name;
        int flags;
        bool notifies;
        bool recordsUndo;
    };

    // The flags are bits: 1 asks for a notification and 2 for an undo step. So 3 does both, and 0
    // stores the value without either.
    const Case cases[] = {
        { "silent store", 0, false, false },
        { "notify", 1, true, false },
        { "undo without notify", 2, false, true },
        { "user edit", 3, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the value, the undo manager is destroyed after it, so the plain pointer
        // handed over below stays valid for the value's whole life.
        KWUndoManager undo;
        // Starts at 1 so that writing 2 is a change. An equal write would notify nobody, whatever
        // the flags.
        KWValue<int, KWUndoManager> value (1);
        value.undoManager = &undo;
        Recorder<int> recorder;
        recorder.connectTo (value);

        value.setValue (2, c.flags);

        EXPECT_EQ (value.getValue(), 2);
        EXPECT_EQ (recorder.seen.size(), c.notifies ? 1u : 0u);
        EXPECT_EQ (undo.canUndo(), c.recordsUndo);
    }
}

TEST (KWValue, UndoableWriteOfEqualValueLeavesStepAndNotifiesNobody)
{
    KWUndoManager undo;
    KWValue<Voices, KWUndoManager> value (Voices { 1, 2, 3, 4, 5 });
    value.undoManager = &undo;
    Recorder<Voices> recorder;
    recorder.connectTo (value);

    // The equality check suppresses only the notification. With flags 3 the undo step is recorded
    // even though the array has the same five numbers.
    value.setValue (Voices { 1, 2, 3, 4, 5 }, 3);

    EXPECT_TRUE (recorder.seen.empty());
    EXPECT_TRUE (undo.canUndo());

    // Undoing puts back an equal array, so this is no change either and the recorder stays empty.
    undo.undo();
    EXPECT_TRUE (recorder.seen.empty());
    EXPECT_EQ (value.getValue(), (Voices { 1, 2, 3, 4, 5 }));
}

TEST (KWValue, FloatingPointEqualityTreatsNaNAsChangeAndNegativeZeroAsEqual)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        double initial;
        double written;
        bool notifies;
    };

    // The outcomes follow the built-in ==: NaN differs even from itself, so writing it again
    // counts as a change, while -0.0 == 0.0 holds and the write goes unannounced.
    const Case cases[] = {
        { "NaN over NaN", nan, nan, true },
        { "NaN over number", 1.0, nan, true },
        { "-0.0 over 0.0", 0.0, -0.0, false },
        { "same number", 2.5, 2.5, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KWValue<double> d (c.initial);
        KWValue<float> f ((float) c.initial);
        Recorder<double> dr;
        Recorder<float> fr;
        dr.connectTo (d);
        fr.connectTo (f);

        d.setValue (c.written, 1);
        f.setValue ((float) c.written, 1);

        EXPECT_EQ (dr.seen.size(), c.notifies ? 1u : 0u);
        EXPECT_EQ (fr.seen.size(), c.notifies ? 1u : 0u);
    }
}

TEST (KWValue, NeverEqualRecordsMakeListsEqualOnlyWhenEmptyAndPairsNeverEqual)
{
    using List = boost::container::static_vector<Record, 16>;
    KWValue<List> list;
    KWValue<std::pair<bool, Record>> pair;
    KWValue<std::vector<Record>> presets;
    Recorder<List> listSeen;
    Recorder<std::pair<bool, Record>> pairSeen;
    Recorder<std::vector<Record>> presetsSeen;
    listSeen.connectTo (list);
    pairSeen.connectTo (pair);
    presetsSeen.connectTo (presets);

    // Empty over empty has no elements to compare, so the containers count as equal although their
    // element type never does.
    list.setValue ({}, 1);
    presets.setValue ({}, 1);
    EXPECT_TRUE (listSeen.seen.empty());
    EXPECT_TRUE (presetsSeen.seen.empty());

    // The first write changes the size from 0 to 2. The second has the same size, but its records
    // never compare equal, so it notifies again and the list is seen twice.
    list.setValue (List (2), 1);
    list.setValue (List (2), 1);
    presets.setValue (std::vector<Record> (1), 1);
    presets.setValue (std::vector<Record> (1), 1);
    // Even the first write equals the default pair in its bool. The Record half alone makes both
    // writes count as changes.
    pair.setValue ({}, 1);
    pair.setValue ({}, 1);

    EXPECT_EQ (listSeen.seen.size(), 2u);
    EXPECT_EQ (presetsSeen.seen.size(), 2u);
    EXPECT_EQ (pairSeen.seen.size(), 2u);
}

TEST (KWValue, ModifyProxyCommitsTheEditedCopyWithItsFlags)
{
    KWUndoManager undo;
    KWValue<Voices, KWUndoManager> value;
    value.undoManager = &undo;
    Recorder<Voices> recorder;
    recorder.connectTo (value);

    {
        // The proxy edits a copy and writes it back when it is destroyed at the end of this block.
        // Two edits therefore make one notification, and inside the block the listener has seen
        // nothing.
        auto proxy = value.modify();
        proxy->at (0) = 4;
        (*proxy)[1] = 6;
        EXPECT_TRUE (recorder.seen.empty());
    }

    ASSERT_EQ (recorder.seen.size(), 1u);
    EXPECT_EQ (value.getValue(), (Voices { 4, 6, 0, 0, 0 }));

    // Both edits were committed as a single step, so one undo takes 4 and 6 back together and
    // leaves five zeros.
    undo.undo();
    EXPECT_EQ (value.getValue(), Voices {});
}

TEST (KWValue, BindCallsAtOnceEvenOnDeferringThreadAndConnectDoesNot)
{
    KWValue<int> value (4);
    Recorder<int> connected;
    std::vector<int> bound;
    KWListener listener;

    {
        KWScopedDeferNotifications defer;
        connected.connectTo (value);
        value.bind (&listener, [&] (int v)
                    { bound.push_back (v); });
    }

    EXPECT_TRUE (connected.seen.empty());
    EXPECT_EQ (bound, std::vector<int> { 4 });

    // The defer scope has ended, so this write reaches both callbacks before the next line and
    // needs no pumping.
    value.setValue (5, 1);
    EXPECT_EQ (connected.seen, std::vector<int> { 5 });
    EXPECT_EQ (bound, (std::vector<int> { 4, 5 }));
}

TEST (KWValue, CallbacksRunByListenerAddressThenConnectionOrder)
{
    KWValue<int> value;
    // Elements of one array lie at ascending addresses, so it is known which listener comes first.
    // Two separate objects would promise no such order.
    KWListener listeners[2];
    std::vector<int> order;

    // Subscribed from the higher address down: order still follows the addresses.
    value.connect (&listeners[1], [&] (int)
                   { order.push_back (10); });
    value.connect (&listeners[0], [&] (int)
                   { order.push_back (1); });
    value.connect (&listeners[1], [&] (int)
                   { order.push_back (11); });
    value.bind (&listeners[0], [&] (int)
                { order.push_back (2); });
    // bind has already called its callback once and pushed a 2, which does not belong to the
    // delivery under test.
    order.clear();

    value.setValue (1, 1);
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 10, 11 }));
}

// As the first base of Panel it normally moves the KWListener part away from the panel's own
// address. A member callback run on a pointer that was not adjusted for this would hit the wrong
// memory.
struct Unrelated
{
    virtual ~Unrelated() = default;
    int padding = 0;
};

struct Panel : Unrelated, KWListener
{
    void onValue (int v) { values.push_back (v); }
    void refresh() { ++refreshes; }

    std::vector<int> values;
    int refreshes = 0;
};

TEST (KWValue, MemberFunctionCallbacksRunOnTheSubscriber)
{
    KWValue<int> value (3);
    KWValue<bool> flag;
    Panel panel;

    value.bind (&panel, &Panel::onValue);
    value.connect (&panel, &Panel::refresh);
    flag.connect (&panel, &Panel::refresh);
    value.connect (&panel, std::function<void (int)> ([&] (int v)
                                                      { panel.values.push_back (-v); }));

    value.setValue (8, 1);
    flag.setValue (true, 1);

    // bind passes the current 3 at once. The write of 8 then runs onValue and, as the later
    // connection of the same listener, the lambda that pushes -8.
    EXPECT_EQ (panel.values, (std::vector<int> { 3, 8, -8 }));
    EXPECT_EQ (panel.refreshes, 2);
    // There is one entry per connection, not per value: three on value and one on flag make 4.
    EXPECT_EQ (panel.bindings.size(), 4u);
    EXPECT_EQ (panel.bindings.front(), static_cast<Unbindable*> (&value));
}

TEST (KWValue, CallbackThatDestroysItsOwnListenerLetsTheDeliveryGoOn)
{
    KWValue<int> value;
    KWListener listeners[3];
    auto* doomed = new KWListener();
    std::vector<int> order;

    value.connect (&listeners[0], [&] (int)
                   { order.push_back (0); });
    // The delete comes last in the callback, so nothing captured is used after the listener is
    // gone.
    value.connect (doomed, [&] (int)
                   { order.push_back (1); delete doomed; });
    value.connect (doomed, [&] (int)
                   { order.push_back (2); });
    value.connect (&listeners[2], [&] (int)
                   { order.push_back (3); });

    value.setValue (1, 1);
    value.setValue (2, 1);

    // The doomed listener's address may fall anywhere among the others.
    std::vector<int> sorted (order.begin(), order.end());
    std::sort (sorted.begin(), sorted.end());
    // The first write gives 0, 1 and 3: the doomed listener's second callback, which would push 2,
    // must not run any more. The second write gives 0 and 3.
    EXPECT_EQ (sorted, (std::vector<int> { 0, 0, 1, 3, 3 }));
    EXPECT_EQ (value.getNumCallbacks(), 2u);
}

TEST (KWValue, CallbackThatDestroysAnotherListenerStopsItsCallbacks)
{
    KWValue<int> value;
    auto* a = new KWListener();
    auto* b = new KWListener();
    // Delivery goes by address, so the deleting callback has to sit on the lower listener. On the
    // higher one it would run after the callback it is meant to prevent.
    auto* low = std::min (a, b);
    auto* high = std::max (a, b);
    std::vector<int> calls;

    value.connect (low, [&] (int)
                   {
        calls.push_back (0);
        delete high; });
    value.connect (high, [&] (int)
                   { calls.push_back (1); });

    value.setValue (1, 1);
    EXPECT_EQ (calls, std::vector<int> { 0 });
    EXPECT_EQ (value.getNumCallbacks(), 1u);
    delete low;
}

TEST (KWValue, CallbackWritingItsOwnValueLeavesLaterListenersOnTheNewerValue)
{
    KWValue<int> value;
    KWListener listeners[2];
    std::vector<int> second;

    // The test on v ends the recursion: when this callback is given 2 it writes nothing.
    value.connect (&listeners[0], [&] (int v)
                   {
        if (v == 1)
            value.setValue (2, 1); });
    value.connect (&listeners[1], [&] (int v)
                   { second.push_back (v); });

    value.setValue (1, 1);
    // The outer delivery of 1 must not continue once 2 is stored. The second listener sees 2 a
    // single time and never the outdated 1.
    EXPECT_EQ (second, std::vector<int> { 2 });
}

TEST (KWValue, ValueBuiltOffTheMessageThreadDeliversOnceSubscribedThere)
{
    std::unique_ptr<KWValue<int>> value;
    std::thread builder ([&]
                         {
        value = std::make_unique<KWValue<int>>();
        // This one is created, written and destroyed on the worker without a listener, so its
        // whole life passes without the message thread.
        KWValue<int> shortLived (1);
        shortLived.setValue (2, 1); });
    // The join also makes the pointer assigned on the worker visible to this thread.
    builder.join();

    Recorder<int> recorder;
    recorder.connectTo (*value);

    {
        KWScopedDeferNotifications defer;
        value->setValue (3, 1);
    }

    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return ! recorder.seen.empty(); }));
    EXPECT_EQ (recorder.seen, std::vector<int> { 3 });
    recorder.unbindAll();
}

TYPED_TEST (KWValueDelivery, WorkerAndMessageThreadWritingConcurrentlyEndInStep)
{
    KWValue<TypeParam> value;
    Recorder<TypeParam> recorder;
    bool allOnMessageThread = true;
    // The callback changes plain, unguarded variables. That relies on deliveries running on the
    // message thread alone, which is what the flag records.
    value.connect (&recorder, [&] (const TypeParam& v)
                   {
        allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        recorder.seen.push_back (v); });

    std::atomic<bool> done { false };
    std::thread worker ([&]
                        {
        for (int i = 0; i < 20000; ++i)
        {
            TypeParam v {};
            // The worker writes odd numbers, 1 to 39999, and the message thread even ones, so a
            // write from one thread never equals a write from the other and cannot be skipped as
            // unchanged.
            makeValue (v, 2 * i + 1);
            value.setValue (v, 1);
        }
        // Set after the last write, so the message thread keeps competing until the worker has
        // written everything.
        done = true; });

    for (int i = 0; ! done; ++i)
    {
        TypeParam v {};
        makeValue (v, 2 * i);
        value.setValue (v, 1);
        MessagePump::run (0);
    }

    worker.join();

    // The worker's last write arrives with a timer tick, which a loaded machine can delay.
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return ! recorder.seen.empty() && lastOf (recorder.seen.back()) == lastOf (value.getValue()); },
                                        5000));

    EXPECT_TRUE (allOnMessageThread);
    ASSERT_FALSE (recorder.seen.empty());
    // Deliveries in between may be merged, so their number is not checked. What counts is that the
    // last one delivered is the value that is stored.
    EXPECT_EQ (lastOf (recorder.seen.back()), lastOf (value.getValue()));
}

} // namespace KWValueTests
