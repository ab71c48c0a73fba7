#pragma once

#include <functional>

#include <sys/types.h>

/** Forked children for tests that need what only a separate process can show: a file-size limit,
    a kill in the middle of a write, several processes taking the same lock. The child runs the
    function and leaves with _exit (its return value), never returning into the test framework.
*/
namespace ChildProcess
{
/** Forks a child that runs the function; the child's pid, or -1 when fork failed. */
pid_t start (const std::function<int()>& body);

/** Waits up to timeoutMs for the child; its exit code, 128 + the signal that ended it, or -1
    when it was still running (it is then killed) or could not be waited for.
*/
int wait (pid_t pid, int timeoutMs = 30000);

/** start and wait in one: the child's exit code. */
int run (const std::function<int()>& body, int timeoutMs = 30000);

/** In a child: limits the files it writes to maxBytes, with SIGXFSZ ignored so that a write past
    the limit fails with an error instead of ending the process.
*/
void limitFileSize (long maxBytes);
} // namespace ChildProcess
