#pragma once

#include "core/KWDeferNotifications.h"
#include "core/KWListenerMap.h"
#include "core/KWPostedTimerStart.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <utility>

/** An observable event without a value, delivered by the same rules as a KWValue: at once when
    emitted on the message thread, otherwise by the signal's 25 ms timer, once for every emission
    made since the last delivery. A signal built off the message thread has its timer started
    there as soon as the message thread runs.
*/
class KWSignal : public Unbindable, private juce::Timer
{
public:
    KWSignal();

    /** Drops an emission still waiting for its tick; tells no listener. */
    ~KWSignal() override;

    /** Marks the signal as raised and delivers at once where the thread may deliver. Any thread;
        on a deferring thread one atomic exchange, no allocation, no lock.
    */
    void emit();

    /** Calls the callback (taking nothing, or a member function of the listener's class) on every
        delivered emission. Message thread only.
    */
    template <typename Listener, typename Callback>
    void connect (Listener* listener, Callback&& callback)
    {
        add (KWCallbacks::keyOf (listener), KWCallbacks::make<> (listener, std::forward<Callback> (callback)));
    }

    /** Forgets every callback of the listener. Message thread only. */
    void unbind (KWListener* listener) override;

    /** Delivers a pending emission (if any). Timer every 25 ms on the message thread, and emit(). */
    void timerCallback() override;

    /** Number of connected callbacks. Message thread only. */
    size_t getNumCallbacks() const noexcept { return listeners.size(); }

private:
    void add (KWListener* key, std::function<void()> function);
    void startTimerIfOnMessageThread();

    std::atomic_flag delivered = ATOMIC_FLAG_INIT;
    KWListenerMap<> listeners;
    KWPostedTimerStart postedStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSignal)
};
