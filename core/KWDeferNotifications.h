#pragma once

/** The calling thread's defer flag: while it is set, a change made on this thread only marks the
    object as changed, and the delivery tick delivers it on the message thread. A thread's flag is
    false until it is set.
*/
bool isNotificationDeferred() noexcept;

/** Sets (or clears) the calling thread's defer flag. A worker thread that owns its whole life sets
    it once at its start; code that runs on somebody else's thread uses KWScopedDeferNotifications.
*/
void setDeferNotifications (bool shouldDefer = true) noexcept;

/** True when a change made on the calling thread may call listeners at once: the thread does not
    defer and is the message thread, or no message manager exists (headless use). A change made on
    any other thread is left to the delivery tick, since listeners are user-interface components.
*/
bool canDeliverOnThisThread() noexcept;
