/*
 * Runs the ordered task pool with workers that write each task's number into the slot they are
 * handed, then takes the results back in task order on the test thread. Both sides share a
 * Recorder, which holds the slots, the count of released tasks and the settings that make a task
 * throw or end early. The caller's cycle is next(), read the slot, raise the released count, then
 * release(). The count must go up before release(), or a worker that starts at once would look as
 * if it had run ahead. The other tests leave that cycle through an early end, an exception, a stop
 * or destruction with work left.
 */
#include "engine/KWOrderedTaskPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace KWOrderedTaskPoolTests
{
/** Writes each task's number into its slot; records every task it is given and checks that no
    task starts while its slot still holds one the caller has not released.
*/
struct Recorder
{
    explicit Recorder (int numSlots)
        : slots ((size_t) numSlots, -1) {}

    // Plain ints, not atomics: a worker writes a slot before next() hands it back and the test
    // reads it afterwards, so the pool's hand-over has to order the two. A slot not yet written
    // holds -1, which is no task's number.
    std::vector<int> slots;
    std::atomic<int> released { 0 };
    std::atomic<int> started { 0 };
    std::atomic<bool> ranAhead { false };
    // Task numbers start at 0, so -1 here and in stopAt means that no task throws or ends early.
    int throwAt = -1;
    int stopAt = -1;
};

class RecordingWorker : public KWOrderedTaskPool::Worker
{
public:
    RecordingWorker (Recorder& r, int numSlots)
        : recorder (r), slots (numSlots) {}

    bool process (int task, int slot) override
    {
        ++recorder.started;

        // Tasks released to released + slots - 1 may run. With 2 slots and 1 task released these
        // are tasks 1 and 2; task 3 would need slot 1, which still belongs to task 1.
        if (task >= recorder.released.load() + slots)
            recorder.ranAhead = true;

        if (task == recorder.throwAt)
            throw std::runtime_error ("failed task");

        recorder.slots[(size_t) slot] = task;
        return task != recorder.stopAt;
    }

private:
    Recorder& recorder;
    const int slots;
};

/** Raises the stop flag when the time is up, so a task that never comes ends the wait. */
class Deadline
{
public:
    Deadline (std::atomic<bool>& stopFlag, std::chrono::seconds limit)
        : stop (stopFlag), watcher ([this, limit]
                                    {
                                        std::unique_lock<std::mutex> lock (mutex);
                                        // With a predicate, wait_for returns false only if the
                                        // limit passed while finished was still false. The
                                        // predicate also covers a deadline that ended before the
                                        // wait began, and spurious wake-ups.
                                        if (! ended.wait_for (lock, limit, [this] { return finished; }))
                                            stop = true; })
    {
    }

    // The flag is set under the mutex so that the watcher cannot miss it between its check and its
    // sleep. The join keeps the members alive until the thread is done with them.
    ~Deadline()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        ended.notify_all();
        watcher.join();
    }

private:
    std::atomic<bool>& stop;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    // Declared last, because members are initialised in declaration order and the thread uses the
    // mutex, the condition and the flag as soon as it starts.
    std::thread watcher;
};

KWOrderedTaskPool::WorkerFactory factoryFor (Recorder& recorder, int numSlots)
{
    // The recorder is captured by reference, so it must outlive the pool; the tests declare it
    // first.
    return [&recorder, numSlots]
    { return std::make_unique<RecordingWorker> (recorder, numSlots); };
}

TEST (OrderedTaskPool, TasksComeBackInOrderAndNoThreadRunsAheadOfTheFreeSlots)
{
    const struct
    {
        const char* name;
        int tasks, threads, slotsPerThread;
    } cases[] = {
        { "two threads, one slot each", 300, 2, 1 },
        { "four threads, three slots each", 500, 4, 3 },
        { "more threads than tasks", 3, 8, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::atomic<bool> stop { false };
        const Deadline deadline (stop, std::chrono::seconds (60));
        const auto numSlots = c.threads * c.slotsPerThread;
        Recorder recorder (numSlots);
        KWOrderedTaskPool pool (c.tasks, c.threads, c.slotsPerThread, stop, factoryFor (recorder, numSlots));
        ASSERT_EQ (pool.getNumSlots(), numSlots);

        for (int task = 0; task < c.tasks; ++task)
        {
            const auto done = pool.next (task);
            ASSERT_TRUE (done.has_value()) << task;
            EXPECT_TRUE (done->complete);
            // Slots go round in task order: with 12 slots, task 13 gets slot 1.
            EXPECT_EQ (done->slot, task % numSlots);
            ASSERT_EQ (recorder.slots[(size_t) done->slot], task);

            recorder.released = task + 1;
            pool.release (task);
        }

        EXPECT_EQ (recorder.started.load(), c.tasks);
        EXPECT_FALSE (recorder.ranAhead.load());
    }
}

TEST (OrderedTaskPool, ATaskEndedEarlyComesBackIncompleteAndItsThreadTakesNoMore)
{
    const std::atomic<bool> stop { false };
    Recorder recorder (2);
    recorder.stopAt = 4;

    // One thread: after the task it ended early nobody takes the rest, and the caller is told.
    KWOrderedTaskPool pool (10, 1, 2, stop, factoryFor (recorder, 2));

    for (int task = 0; task < 4; ++task)
    {
        const auto done = pool.next (task);
        ASSERT_TRUE (done.has_value());
        EXPECT_TRUE (done->complete);
        recorder.released = task + 1;
        pool.release (task);
    }

    const auto ended = pool.next (4);
    ASSERT_TRUE (ended.has_value());
    EXPECT_FALSE (ended->complete);
    // Tasks 0 to 4 make five. Slot 1 is free again by now, so only the early end keeps the thread
    // from taking task 5.
    EXPECT_EQ (recorder.started.load(), 5);
}

TEST (OrderedTaskPool, AFailureEndsTheRunAtTheFailedTask)
{
    const struct
    {
        const char* name;
        bool factoryThrows;
    } cases[] = { { "a task throws", false }, { "no worker can be made", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const std::atomic<bool> stop { false };
        Recorder recorder (4);
        recorder.throwAt = 3;

        const KWOrderedTaskPool::WorkerFactory factory = [&]() -> std::unique_ptr<KWOrderedTaskPool::Worker>
        {
            if (c.factoryThrows)
                throw std::runtime_error ("no worker");
            return std::make_unique<RecordingWorker> (recorder, 4);
        };

        // One thread for the failing task, so the tasks before it are surely done when it fails.
        KWOrderedTaskPool pool (20, c.factoryThrows ? 2 : 1, c.factoryThrows ? 2 : 4, stop, factory);
        // A factory that throws leaves nobody to do even task 0; otherwise tasks 0 to 2 come back
        // before task 3 throws.
        const auto handedBack = c.factoryThrows ? 0 : 3;

        for (int task = 0; task < handedBack; ++task)
        {
            ASSERT_TRUE (pool.next (task).has_value()) << task;
            recorder.released = task + 1;
            pool.release (task);
        }

        // The caller sees the failure as an empty result, not as an exception out of next().
        EXPECT_FALSE (pool.next (handedBack).has_value());
    }
}

TEST (OrderedTaskPool, AStopEndsTheWaitForATaskNobodyDoes)
{
    std::atomic<bool> stop { false };
    Recorder recorder (2);

    // Every worker waits for a slot that is never released, so task 2 never comes.
    KWOrderedTaskPool pool (100, 1, 2, stop, factoryFor (recorder, 2));
    ASSERT_TRUE (pool.next (0).has_value());
    ASSERT_TRUE (pool.next (1).has_value());

    stop = true;
    EXPECT_FALSE (pool.next (2).has_value());
}

TEST (OrderedTaskPool, DestroyingWithTasksLeftJoinsEveryThread)
{
    const std::atomic<bool> stop { false };
    Recorder recorder (8);

    {
        KWOrderedTaskPool pool (10000, 4, 2, stop, factoryFor (recorder, 8));
        ASSERT_TRUE (pool.next (0).has_value());
        pool.release (0);
    }

    // Joined: no thread is left to start a task after the pool has gone.
    const auto startedAtEnd = recorder.started.load();
    // Eight slots and one release let tasks 0 to 8 start, so nine is the most out of 10000.
    EXPECT_LE (startedAtEnd, 9);
    EXPECT_GE (startedAtEnd, 1);
}
} // namespace KWOrderedTaskPoolTests
