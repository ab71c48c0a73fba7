#include "helpers/MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own dispatch step. The shared-code library is built without modal loops, so the
// tests drive the message queue through the function that MessageManager's loops use.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace MessagePump
{
static void dispatchFor (juce::int64 end)
{
    while (juce::Time::currentTimeMillis() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

void run (int milliseconds)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    dispatchFor (juce::Time::currentTimeMillis() + juce::jmax (0, milliseconds));
}

bool runUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    const auto end = juce::Time::currentTimeMillis() + juce::jmax (0, timeoutMilliseconds);

    while (! condition())
    {
        if (juce::Time::currentTimeMillis() >= end)
            return false;

        dispatchFor (juce::Time::currentTimeMillis() + 5);
    }

    return true;
}
} // namespace MessagePump
