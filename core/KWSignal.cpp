#include "core/KWSignal.h"

void KWSignal::emit()
{
    if (delivery.mark())
        timerCallback();
}

void KWSignal::unbind (KWListener* listener)
{
    listeners.remove (listener);
}

void KWSignal::timerCallback()
{
    if (! delivery.takeMark())
        return;

    // Every emission counts: a callback that emits again starts a delivery of its own, and this
    // one still goes on to the remaining callbacks.
    listeners.deliver (false);
}

void KWSignal::add (KWListener* key, std::function<void()> function)
{
    // A signal built before any message manager existed is served from here on.
    KWDeliveryTick::startIfOnMessageThread();
    listeners.add (key, std::move (function));

    jassert (key != nullptr);
    if (key != nullptr)
        key->bindings.push_back (this);
}
