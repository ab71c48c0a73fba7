#pragma once

#include "core/KWDeferNotifications.h"
#include "core/KWDeliveryTick.h"
#include "core/KWListenerMap.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <utility>

/** An observable event without a value, delivered by the same rules as a KWValue: at once when
    emitted on the message thread, otherwise by the next 25 ms delivery tick (KWDeliveryTick),
    once for every emission made since the last delivery. A signal may be built on any thread but
    the audio thread; the tick starts on the message thread as soon as that runs.
*/
class KWSignal : public Unbindable
{
public:
    KWSignal() = default;

    /** Drops an emission still waiting for its tick; tells no listener. */
    virtual ~KWSignal() = default;

    /** Marks the signal as raised and delivers at once where the thread may deliver. Any thread;
        on a deferring thread two atomic operations, no allocation, no lock.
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

    /** Delivers a pending emission (if any). The delivery tick on the message thread, and emit(). */
    void timerCallback();

    /** Number of connected callbacks. Message thread only. */
    size_t getNumCallbacks() const noexcept { return listeners.size(); }

private:
    void add (KWListener* key, std::function<void()> function);

    KWListenerMap<> listeners;

    // Last, so that it leaves the tick before the callbacks die.
    KWDeliveryTick::Registration delivery { [] (void* self)
                                            { static_cast<KWSignal*> (self)->timerCallback(); },
                                            this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSignal)
};
