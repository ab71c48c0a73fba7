#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

/** Ends the process with a message when the scope is still open after the given time. A load that
    runs away (a parser expanding without end, a loop that never returns) then fails its test at
    once, instead of taking the machine's memory or waiting out ctest's limit.
*/
class ScopedDeadline
{
public:
    ScopedDeadline (const char* whatRuns, int seconds);
    ~ScopedDeadline();

private:
    std::mutex mutex;
    std::condition_variable left;
    bool done = false;
    std::thread watcher;
};
