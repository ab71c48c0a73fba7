/*
 * Keeps a defer flag per thread, checked first, so even the message thread postpones delivery
 * while its flag is set.
 */
#include "core/KWDeferNotifications.h"

#include <juce_events/juce_events.h>

namespace
{
thread_local bool deferNotifications = false;
}

bool isNotificationDeferred() noexcept
{
    return deferNotifications;
}

void setDeferNotifications (bool shouldDefer) noexcept
{
    deferNotifications = shouldDefer;
}

bool canDeliverOnThisThread() noexcept
{
    if (deferNotifications)
        return false;

    // Asking must not create a message manager, so this getter is used.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}
