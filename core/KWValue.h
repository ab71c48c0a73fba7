#pragma once

#include "core/DummyUndoManager.h"
#include "core/KWDeferNotifications.h"
#include "core/KWDeliveryTick.h"
#include "core/KWListenerMap.h"
#include "core/KWUndoManager.h"
#include "core/KWValueEquality.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <type_traits>
#include <utility>

/** An observable value of one type T.

    Any thread may read and write it. A notifying write that changes the value reaches the
    listeners at once when made on the message thread (or where no message manager exists), and
    otherwise from the next 25 ms delivery tick on the message thread (KWDeliveryTick), which
    serves every write made since the last delivery once, with the value current at that moment.
    Values of 1, 4 or 8 bytes are held as atomics; wider ones beside a spin lock that guards only
    copies, comparisons and stores, never a callback.

    Undo is the undo link: KWUndoManager, or DummyUndoManager for values that never record undo.
    Subscriptions (connect, bind), unbinding and destruction happen on the message thread; every
    listener must leave the value (KWListener::unbindAll or its destructor) before the value dies.
*/
template <typename T, typename Undo = DummyUndoManager>
class KWValue : public Unbindable
{
public:
    using ValueType = T;
    using UndoType = Undo;

    /** Write flag: the change is delivered to the listeners. */
    static constexpr int notify = 1;

    /** Write flag: the old value is handed to the undo manager before the write. */
    static constexpr int undoable = 2;

    /** True when the value is held as an atomic, false when beside a spin lock. */
    static constexpr bool isAtomic = std::is_trivially_copyable_v<T> && (sizeof (T) == 1 || sizeof (T) == 4 || sizeof (T) == 8);

    /** A copy of the value to edit in place; its destruction writes the copy back with the flags
        given to modify(). Nothing is held meanwhile: a write by another thread in between is
        overwritten by the commit.
    */
    class ModifyProxy
    {
    public:
        ~ModifyProxy() { target->setValue (copy, flags); }

        T& operator*() noexcept { return copy; }
        T* operator->() noexcept { return &copy; }

        /** The value as it was when modify() was called; edit it. */
        T copy;

    private:
        friend class KWValue;

        ModifyProxy (T initial, KWValue* targetToUse, int flagsToUse)
            : copy (std::move (initial))
            , target (targetToUse)
            , flags (flagsToUse)
        {
        }

        KWValue* target;
        int flags;

        JUCE_DECLARE_NON_COPYABLE (ModifyProxy)
        JUCE_DECLARE_NON_MOVEABLE (ModifyProxy)
    };

    /** Holds a value-initialised T. Any thread but the audio thread. */
    KWValue()
        : value (T {}) {}

    /** Holds a copy of the initial value. Any thread but the audio thread. */
    explicit KWValue (const T& initial)
        : value (initial) {}

    /** Drops a change still waiting for its tick; tells no listener. */
    virtual ~KWValue() = default;

    /** A copy of the current value. Any thread; takes the spin lock of a wide value for one copy. */
    T getValue() const
    {
        if constexpr (isAtomic)
        {
            return value.load();
        }
        else
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            return value;
        }
    }

    /** Writes the value. With undoable (and an undo manager) the old value is recorded first, even
        when the new one is equal; an equal value is not stored and notifies nobody. With notify a
        change is delivered at once on the message thread, otherwise by the next timer tick.
        Any thread; records undo on the message thread only.
    */
    void setValue (const T& newValue, int flags)
    {
        if constexpr (isAtomic)
        {
            const auto old = value.load();

            if constexpr (recordsUndo)
                if (shouldRecordUndo (flags))
                    undoManager->addAction (*this, old);

            if (KWValueEquality<T>::equal (old, newValue))
                return;

            value.exchange (newValue);
        }
        else
        {
            // Copied under the lock, recorded outside it: the action allocates, and the audio
            // thread may be waiting for the lock.
            if constexpr (recordsUndo)
                if (shouldRecordUndo (flags))
                    undoManager->addAction (*this, getValue());

            bool changed = false;

            {
                const juce::SpinLock::ScopedLockType sl (lock);

                if (! KWValueEquality<T>::equal (value, newValue))
                {
                    value = newValue;
                    changed = true;
                }
            }

            if (! changed)
                return;
        }

        if ((flags & notify) != 0 && delivery.mark())
            timerCallback();
    }

    /** A proxy holding a copy of the value, written back with flags when the proxy dies. */
    ModifyProxy modify (int flags = notify | undoable)
    {
        return ModifyProxy (getValue(), this, flags);
    }

    /** Calls the callback on every delivered change. The callback takes the value (or nothing),
        or is a member function of the listener's class; it is not called now.
        Message thread only.
    */
    template <typename Listener, typename Callback>
    void connect (Listener* listener, Callback&& callback)
    {
        add (KWCallbacks::keyOf (listener), KWCallbacks::make<T> (listener, std::forward<Callback> (callback)));
    }

    /** As connect(), but first calls the callback once with the current value, on this thread,
        even where the thread defers its notifications. Message thread only.
    */
    template <typename Listener, typename Callback>
    void bind (Listener* listener, Callback&& callback)
    {
        auto function = KWCallbacks::make<T> (listener, std::forward<Callback> (callback));

        {
            const auto snapshot = getValue();
            function (snapshot);
        }

        add (KWCallbacks::keyOf (listener), std::move (function));
    }

    /** Forgets every callback of the listener. Message thread only. */
    void unbind (KWListener* listener) override { listeners.remove (listener); }

    /** Delivers a pending change (if any) to every listener. The delivery tick calls it on the
        message thread; a notifying write calls it at once where it may deliver.
    */
    void timerCallback()
    {
        if (! delivery.takeMark())
            return;

        const auto snapshot = getValue();
        listeners.deliver (true, snapshot);
    }

    /** Number of connected callbacks. Message thread only. */
    size_t getNumCallbacks() const noexcept { return listeners.size(); }

    /** The undo manager that undoable writes record into; null ignores the undoable flag. The
        owner assigns it right after construction. Always null for DummyUndoManager values.
    */
    Undo* undoManager = nullptr;

private:
    using Storage = std::conditional_t<isAtomic, std::atomic<T>, T>;
    struct NoLock
    {
    };
    using Lock = std::conditional_t<isAtomic, NoLock, juce::SpinLock>;

    static constexpr bool recordsUndo = ! std::is_same_v<Undo, DummyUndoManager>;

    bool shouldRecordUndo (int flags) const noexcept
    {
        // A deferring thread records nothing; checked here too so that it copies nothing.
        return (flags & undoable) != 0 && undoManager != nullptr && ! isNotificationDeferred();
    }

    void add (KWListener* key, std::function<void (T)> function)
    {
        // A value built before any message manager existed is served from here on.
        KWDeliveryTick::startIfOnMessageThread();
        listeners.add (key, std::move (function));

        jassert (key != nullptr);
        if (key != nullptr)
            key->bindings.push_back (this);
    }

    Storage value;
    mutable Lock lock;
    KWListenerMap<T> listeners;

    // Last, so that it leaves the tick before anything it delivers dies.
    KWDeliveryTick::Registration delivery { [] (void* self)
                                            { static_cast<KWValue*> (self)->timerCallback(); },
                                            this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWValue)
};

/** The write-flag sets that callers pass, named once for every file that writes values. */
namespace KWWriteFlags
{
constexpr int notifyOnly = KWValue<int>::notify;
constexpr int notifyAndUndo = KWValue<int>::notify | KWValue<int>::undoable;
} // namespace KWWriteFlags
