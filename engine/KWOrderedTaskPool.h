#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

/** Runs the tasks 0 .. numTasks - 1 on a pool of threads and hands them back in task order.

    Each thread makes a worker of its own, then takes the next task not yet taken and does it
    into one of a fixed number of slots (task mod the number of slots). A thread waits before a
    task whose slot is still held by an earlier task that the caller has not released, so the
    threads run at most that many tasks ahead of the caller. The caller asks for the tasks in
    order with next(), reads the slot, and hands it back with release().

    The slots' contents belong to the caller (for example an array with one entry per slot); the
    pool publishes a task's slot under its lock after the worker has filled it, so the caller may
    read it without further locking until it releases the task.
*/
class KWOrderedTaskPool
{
public:
    /** One thread's worker. */
    class Worker
    {
    public:
        virtual ~Worker() = default;

        /** Does the task into the slot. False when it ended early (the caller's stop): the thread
            then takes no further task. An exception fails the whole run.
        */
        virtual bool process (int task, int slot) = 0;
    };

    /** Called once on each thread of the pool, on that thread; an exception fails the run. */
    using WorkerFactory = std::function<std::unique_ptr<Worker>()>;

    /** Starts `numThreads` threads over `numTasks` tasks with `slotsPerThread` × `numThreads`
        slots. Fewer threads than asked for still do every task; when not even one can be
        started, throws std::system_error. `stop` is read while the caller waits, and the workers
        are expected to read it too; it must outlive the pool.
    */
    KWOrderedTaskPool (int numTasks, int numThreads, int slotsPerThread, const std::atomic<bool>& stop, WorkerFactory makeWorker);

    /** Abandons the tasks not yet taken, lets running ones end, and joins every thread. */
    ~KWOrderedTaskPool();

    int getNumSlots() const noexcept { return (int) slots.size(); }

    /** A task handed back: its slot, and whether the worker did all of it. */
    struct Done
    {
        int slot = -1;
        bool complete = false;
    };

    /** Waits for the task (the one after the last released) and returns its slot, or nothing
        when the caller's stop or a failure ended the run. The slot stays untouched until
        release().
    */
    std::optional<Done> next (int task);

    /** Hands the task's slot back for a later task. */
    void release (int task);

private:
    struct SlotState
    {
        int task = -1; // the task whose outcome the slot holds
        bool complete = false;
    };

    void work();

    const int numTasks;
    const std::atomic<bool>& stop;
    const WorkerFactory makeWorker;
    std::vector<SlotState> slots;
    std::vector<std::thread> threads;
    std::atomic<int> nextTask { 0 };

    std::mutex mutex;
    std::condition_variable taskDone, spaceFreed;
    int consumed = 0; // tasks handed back; guarded by mutex
    bool abandoned = false, failed = false; // guarded by mutex

    JUCE_DECLARE_NON_COPYABLE (KWOrderedTaskPool)
};
