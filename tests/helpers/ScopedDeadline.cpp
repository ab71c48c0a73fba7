/*
 * A watcher thread waits on a condition variable until the destructor marks the scope done, or
 * aborts the whole process once the seconds run out.
 */
#include "helpers/ScopedDeadline.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

ScopedDeadline::ScopedDeadline (const char* whatRuns, int seconds)
    : watcher ([this, whatRuns, seconds]
               {
                   std::unique_lock<std::mutex> lock (mutex);

                   // The predicate is checked before sleeping, so a scope closed before the
                   // watcher got here is not missed.
                   if (! left.wait_for (lock, std::chrono::seconds (seconds), [this]
                                        { return done; }))
                   {
                       std::fprintf (stderr, "%s did not return within %d s\n", whatRuns, seconds);
                       std::fflush (stderr);
                       std::abort();
                   } })
{
}

ScopedDeadline::~ScopedDeadline()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }

    left.notify_one();
    watcher.join();
}
