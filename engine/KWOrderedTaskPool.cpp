/*
 * Spreads numbered tasks over threads while the results are read in task order. work() claims a
 * number from nextTask, waits on spaceFreed until its slot is free, fills the slot without holding
 * the lock and signals taskDone; next() waits for that signal and release() frees the slot again.
 * mutex guards the slot states, consumed and both flags.
 */
#include "engine/KWOrderedTaskPool.h"

#include <chrono>
#include <stdexcept>

KWOrderedTaskPool::KWOrderedTaskPool (int tasks, int numThreads, int slotsPerThread, const std::atomic<bool>& stopFlag, WorkerFactory factory)
    : numTasks (tasks), stop (stopFlag), makeWorker (std::move (factory)), slots ((size_t) std::max (1, numThreads * slotsPerThread))
{
    try
    {
        // Started in the body, where the members declared after threads already exist, since
        // work() uses them at once.
        for (int i = 0; i < numThreads; ++i)
            threads.emplace_back ([this]
                                  { work(); });
    }
    catch (...)
    {
        // Fewer threads than asked for still finish every task.
        if (threads.empty())
            throw;
    }
}

KWOrderedTaskPool::~KWOrderedTaskPool()
{
    {
        // Set under the lock, so a thread about to sleep on spaceFreed can't miss it.
        const std::lock_guard<std::mutex> lock (mutex);
        abandoned = true;
    }

    spaceFreed.notify_all();

    for (auto& t : threads)
        t.join();
}

std::optional<KWOrderedTaskPool::Done> KWOrderedTaskPool::next (int task)
{
    const auto index = (size_t) task % slots.size();
    const auto& slot = slots[index];
    std::unique_lock<std::mutex> lock (mutex);

    // Timed, since a stop is a flag that nobody signals.
    while (slot.task != task && ! failed)
    {
        if (stop.load (std::memory_order_relaxed))
            return {};

        taskDone.wait_for (lock, std::chrono::milliseconds (10));
    }

    // A task that finished before another thread failed is still handed out.
    if (slot.task != task)
        return {};

    return Done { (int) index, slot.complete };
}

void KWOrderedTaskPool::release (int task)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        consumed = task + 1;
    }

    spaceFreed.notify_all();
}

void KWOrderedTaskPool::work()
{
    try
    {
        const auto worker = makeWorker();

        if (worker == nullptr)
            throw std::runtime_error ("no worker");

        for (;;)
        {
            const auto task = nextTask.fetch_add (1);

            if (task >= numTasks)
                return;

            const auto index = (size_t) task % slots.size();

            {
                std::unique_lock<std::mutex> lock (mutex);
                // With 4 slots and consumed at 2, task 6 waits because slot 2 belongs to task 2
                // until its release; release (2) makes consumed 3, and 6 < 7 lets it in.
                spaceFreed.wait (lock, [&]
                                 { return abandoned || task < consumed + (int) slots.size(); });

                if (abandoned)
                    return;
            }

            const auto complete = worker->process (task, (int) index);

            {
                // Published under the lock, after the contents.
                const std::lock_guard<std::mutex> lock (mutex);
                slots[index].complete = complete;
                slots[index].task = task;
            }

            taskDone.notify_all();

            if (! complete)
                return;
        }
    }
    catch (...)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            failed = true;
        }

        taskDone.notify_all();
    }
}
