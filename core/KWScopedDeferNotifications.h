#pragma once

#include "core/KWDeferNotifications.h"

#include <juce_core/juce_core.h>

/** Sets the calling thread's defer flag for the guard's lifetime and then restores what it was.

    Wraps one processing call (an audio block): a host that renders on its message thread gets its
    immediate delivery and undo back when the call returns. Any thread; never allocates.
*/
class KWScopedDeferNotifications
{
public:
    KWScopedDeferNotifications() noexcept
        : previous (isNotificationDeferred())
    {
        setDeferNotifications (true);
    }

    ~KWScopedDeferNotifications() noexcept
    {
        setDeferNotifications (previous);
    }

private:
    const bool previous;

    JUCE_DECLARE_NON_COPYABLE (KWScopedDeferNotifications)
};
