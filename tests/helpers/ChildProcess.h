#pragma once

#include <functional>

#include <sys/types.h>

#include <juce_core/juce_core.h>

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

/** A program started by spawn, with its standard input and output on pipes to this process. */
struct Spawned
{
    pid_t pid = -1;
    /** Writes to the program's standard input. */
    int input = -1;
    /** Reads the program's standard output. */
    int output = -1;
};

/** Starts the program (no fork of this process: safe while other threads run) with the
    arguments and HOME set to home; pid -1 when it could not be started.
*/
Spawned spawn (const juce::String& program, const juce::StringArray& arguments, const juce::File& home);

/** Reads one line of the program's output (without its line end) within timeoutMs; false at the
    end of the output or when no whole line came in time.
*/
bool readLine (Spawned& process, juce::String& line, int timeoutMs = 30000);

/** Closes the pipes and waits for the program as wait() does. */
int finish (Spawned& process, int timeoutMs = 30000);

/** In a child: limits the files it writes to maxBytes, with SIGXFSZ ignored so that a write past
    the limit fails with an error instead of ending the process.
*/
void limitFileSize (long maxBytes);
} // namespace ChildProcess
