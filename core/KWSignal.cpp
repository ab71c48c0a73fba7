#include "core/KWSignal.h"

namespace
{
bool isOnMessageThread() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}
} // namespace

KWSignal::KWSignal()
{
    delivered.test_and_set();

    if (isOnMessageThread())
        startTimer (25);
    else
        postedStart.post (*this, 25);
}

KWSignal::~KWSignal()
{
    jassert (! isTimerRunning() || isOnMessageThread());
    postedStart.cancel();
    stopTimer();
}

void KWSignal::emit()
{
    delivered.clear();

    if (canDeliverOnThisThread())
        timerCallback();
}

void KWSignal::unbind (KWListener* listener)
{
    listeners.remove (listener);
}

void KWSignal::timerCallback()
{
    if (delivered.test_and_set())
        return;

    // Every emission counts: a callback that emits again starts a delivery of its own, and this
    // one still goes on to the remaining callbacks.
    listeners.deliver (false);
}

void KWSignal::add (KWListener* key, std::function<void()> function)
{
    startTimerIfOnMessageThread();
    listeners.add (key, std::move (function));

    jassert (key != nullptr);
    if (key != nullptr)
        key->bindings.push_back (this);
}

// Timers are started only on the message thread. A signal built elsewhere has its start posted
// there; one built before any message manager existed starts when the message thread first
// subscribes to it.
void KWSignal::startTimerIfOnMessageThread()
{
    if (isOnMessageThread() && ! isTimerRunning())
        startTimer (25);
}
