#pragma once

#include "core/KWListener.h"

#include <functional>
#include <map>
#include <type_traits>
#include <utility>

/** The callbacks of one observable object, keyed by listener: called in ascending order of the
    listener's address, one listener's callbacks in the order they were added.

    Message thread only; no lock. A delivery walks the live map, so callbacks may subscribe,
    unbind or destroy listeners while it runs: an entry added behind the running one is called in
    the same delivery, a removed one is not. An entry whose listener goes away while its own
    callback runs is kept alive until that callback returns and then dropped.
*/
template <typename... Args>
class KWListenerMap
{
public:
    using Callback = std::function<void (Args...)>;

    KWListenerMap() = default;

    /** Adds a callback behind every callback the listener already has here. */
    void add (KWListener* listener, Callback callback)
    {
        entries.emplace (listener, Entry { std::move (callback) });
    }

    /** Removes every callback of the listener. */
    void remove (KWListener* listener)
    {
        const auto range = entries.equal_range (listener);

        for (auto it = range.first; it != range.second;)
        {
            if (it->second.removed)
            {
                ++it;
            }
            else if (it->second.running > 0)
            {
                // A callback is taking its own listener away while it runs: tolerated, but a
                // sign of a design fault in the caller.
                jassertfalse;
                it->second.removed = true;
                ++it;
            }
            else
            {
                it = entries.erase (it);
            }
        }
    }

    /** Calls every callback with the arguments. When stopWhenOvertaken is set and a callback
        starts a delivery of its own on the same map (it wrote the value it is told about), that
        newer delivery has reached every callback and this one stops, so nobody ends on the older
        value.
    */
    void deliver (bool stopWhenOvertaken, const Args&... args)
    {
        const auto delivery = ++deliveries;

        for (auto it = entries.begin(); it != entries.end();)
        {
            auto& entry = it->second;

            if (entry.removed)
            {
                ++it;
                continue;
            }

            ++entry.running;
            entry.callback (args...);
            --entry.running;

            const auto next = std::next (it);

            if (entry.removed && entry.running == 0)
                entries.erase (it);

            if (stopWhenOvertaken && delivery != deliveries)
                return;

            it = next;
        }
    }

    bool isEmpty() const noexcept { return entries.empty(); }

    /** Number of callbacks, counting those of one listener separately. */
    size_t size() const noexcept { return entries.size(); }

private:
    struct Entry
    {
        Callback callback;
        int running = 0;
        bool removed = false;
    };

    std::multimap<KWListener*, Entry> entries;
    unsigned long long deliveries = 0;

    JUCE_DECLARE_NON_COPYABLE (KWListenerMap)
};

/** Turns the callback forms that subscribers use into the std::function of a source. */
namespace KWCallbacks
{
template <typename>
struct MemberFunctionClass;

template <typename R, typename C, typename... A>
struct MemberFunctionClass<R (C::*) (A...)>
{
    using type = C;
};

template <typename R, typename C, typename... A>
struct MemberFunctionClass<R (C::*) (A...) const>
{
    using type = const C;
};

template <typename R, typename C, typename... A>
struct MemberFunctionClass<R (C::*) (A...) noexcept>
{
    using type = C;
};

template <typename R, typename C, typename... A>
struct MemberFunctionClass<R (C::*) (A...) const noexcept>
{
    using type = const C;
};

/** The listener key of a subscriber: the address of its KWListener part. */
template <typename Listener>
KWListener* keyOf (Listener* listener) noexcept
{
    static_assert (std::is_base_of_v<KWListener, std::remove_cv_t<Listener>>, "subscribers derive from KWListener");
    return static_cast<KWListener*> (const_cast<std::remove_cv_t<Listener>*> (listener));
}

/** Wraps a callback for a source delivering Args (none, or one value). The callback may be a
    callable taking the arguments or nothing, a ready std::function, or a member function of the
    subscriber's class taking the arguments or nothing, invoked on the listener converted to
    that class.
*/
template <typename... Args, typename Listener, typename Callback>
std::function<void (Args...)> make (Listener* listener, Callback&& callback)
{
    using F = std::decay_t<Callback>;

    if constexpr (std::is_member_function_pointer_v<F>)
    {
        using Class = typename MemberFunctionClass<F>::type;
        auto* object = static_cast<Class*> (listener);
        const F function = callback;

        if constexpr (std::is_invocable_v<F, Class*, const Args&...>)
            return [object, function] (Args... args)
            { (object->*function) (std::move (args)...); };
        else
            return [object, function] (Args...)
            { (object->*function)(); };
    }
    else if constexpr (std::is_invocable_v<F&, const Args&...>)
    {
        return std::function<void (Args...)> (std::forward<Callback> (callback));
    }
    else
    {
        static_assert (std::is_invocable_v<F&>, "a callback takes the delivered value or nothing");
        return [function = F (std::forward<Callback> (callback))] (Args...) mutable
        { function(); };
    }
}
} // namespace KWCallbacks
