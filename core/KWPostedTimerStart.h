#pragma once

#include <memory>
#include <mutex>

#include <juce_events/juce_events.h>

/** Starts a timer on the message thread for an object built on another thread: juce::Timer may
    only be started there, and some hosts build plug-in instances on a worker. The start is posted
    and runs as soon as the message thread does; cancel() (called by the owner's destructor, on
    any thread) guarantees that a start still waiting never touches the timer.

    Allocates only when a start is posted.
*/
class KWPostedTimerStart
{
public:
    KWPostedTimerStart() = default;
    ~KWPostedTimerStart() { cancel(); }

    /** Posts the start of the timer with the interval, unless it is running by then. Without a
        message manager nothing is posted: the owner's first subscription on the message thread
        starts it.
    */
    void post (juce::Timer& timer, int intervalMs)
    {
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;

        target = std::make_shared<Target>();
        target->timer = &timer;

        juce::MessageManager::callAsync ([t = target, intervalMs]
                                         {
            const std::lock_guard<std::mutex> guard (t->mutex);

            if (t->timer != nullptr && ! t->timer->isTimerRunning())
                t->timer->startTimer (intervalMs); });
    }

    /** From here on a posted start does nothing; waits for one that is running. */
    void cancel()
    {
        if (target == nullptr)
            return;

        const std::lock_guard<std::mutex> guard (target->mutex);
        target->timer = nullptr;
    }

private:
    struct Target
    {
        std::mutex mutex;
        juce::Timer* timer = nullptr;
    };

    std::shared_ptr<Target> target;

    JUCE_DECLARE_NON_COPYABLE (KWPostedTimerStart)
};
