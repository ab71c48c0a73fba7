#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstddef>

/** The one 25 ms message-thread timer that delivers the deferred changes of every value and
    signal in the process: one timer and one dispatch for all of them, where each had a timer of
    its own.

    Every object holds a Registration, which enters it at construction (any thread) and takes it
    out at destruction. A change made where it may not be delivered at once marks the
    registration and bumps one process-wide counter; the tick does nothing while the counter is
    unchanged, and otherwise calls every marked object on the message thread, once per tick.

    The timer exists while anything is registered: it is created and started on the message thread
    (a registration elsewhere posts the start; without a message manager the first subscription on
    the message thread starts it), and freed there when the last registration leaves, or with
    JUCE's other shutdown objects when the message manager goes.
*/
class KWDeliveryTick : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    /** An observable object's place on the tick. Declare it as the owner's last member, so that it
        leaves first: its destructor waits for a delivery of the owner that the message thread is
        running, and from then on the tick never touches the owner again.
    */
    class Registration
    {
    public:
        using Deliver = void (*) (void* owner);

        /** Enters the owner; deliver (owner) runs on the message thread for every tick that finds
            the registration marked. Any thread but the audio thread; may post the tick's start.
        */
        Registration (Deliver deliverToUse, void* ownerToUse);

        /** Leaves the tick. Objects subscribed to from the message thread die there. */
        ~Registration();

        /** Marks a change. True when the caller may deliver it at once (see
            canDeliverOnThisThread()); otherwise the next tick delivers it. Any thread: an atomic
            store and, where deferred, one atomic increment; no lock, no allocation.
        */
        bool mark() noexcept;

        /** Clears the mark; true if it was set. A delivery starts with this. Any thread. */
        bool takeMark() noexcept { return marked.exchange (false, std::memory_order_acq_rel); }

    private:
        friend class KWDeliveryTick;

        std::atomic<bool> marked { false };
        const Deliver deliver;
        void* const owner;

        JUCE_DECLARE_NON_COPYABLE (Registration)
        JUCE_DECLARE_NON_MOVEABLE (Registration)
    };

    ~KWDeliveryTick() override;

    /** Starts the tick where it is not running, when called on the message thread; nothing
        elsewhere. Every subscription calls it, so objects built before a message manager existed
        are served from their first subscription on.
    */
    static void startIfOnMessageThread();

    /** True while deliveries run: the timer runs, or a driver stands in for it. Any thread. */
    static bool isRunning();

    /** True while the tick's own timer runs (no driver attached). Any thread. */
    static bool isOwnTimerRunning();

    /** Delivers what is marked, as a tick of the timer would; one atomic load when nothing is.
        Message thread only.
    */
    static void deliverNow();

    /** A driver calls deliverNow() at least every 25 ms from a wake-up the message thread takes
        anyway (a window's vertical blank); while any is attached the tick's own timer stays
        paused, and it resumes when the last one detaches. Attach and detach in pairs. Message
        thread only.
    */
    static void attachDriver();
    static void detachDriver();

    /** Number of attached drivers. Any thread. */
    static int getNumDrivers();

    /** Number of registered objects. Any thread. */
    static size_t getNumRegistered();

private:
    struct Registry;

    KWDeliveryTick() = default;

    void timerCallback() override;

    static void deliverMarked();
    static Registry& registry();
    static void startOnMessageThread (Registry&);
    static void postStart (Registry&);
    static void retireIfUnused();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWDeliveryTick)
};
