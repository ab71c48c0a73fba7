/*
 * Runs code in child processes and collects how they ended. A forked child comes from start and
 * goes to wait, which run joins in one call; a separate program comes from spawn, is read with
 * readLine and ends with finish, which hands its pid to the same wait. The Spawned value carries
 * the pid and this process's two pipe ends between those calls, so each started program needs one
 * finish to release its descriptors and be reaped.
 */
#include "helpers/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ChildProcess
{
pid_t start (const std::function<int()>& body)
{
    const auto pid = ::fork();

    if (pid == 0)
    {
        // Only the low eight bits of the code reach the parent, so a body that returns 256 looks
        // like 0.
        int code = 99;

        try
        {
            code = body();
        }
        catch (...)
        {
            // An exception must not unwind into the forked copy of the caller's stack; it becomes
            // exit code 98, which a body returning 98 itself cannot be told from.
            code = 98;
        }

        ::_exit (code);
    }

    return pid;
}

int wait (pid_t pid, int timeoutMs)
{
    // A failed start or spawn passes -1 here. waitpid would take that as "any child" and kill as
    // every process it may signal.
    if (pid <= 0)
        return -1;

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        int status = 0;
        const auto done = ::waitpid (pid, &status, WNOHANG);

        // Without WUNTRACED only ended children are reported, so one that did not exit was ended
        // by a signal: SIGKILL, 9, gives 137.
        if (done == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        if (done < 0)
            return -1;

        // Checked after waitpid, so a child that has already ended is collected even with a
        // timeout of 0.
        if (std::chrono::steady_clock::now() > end)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            return -1;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

int run (const std::function<int()>& body, int timeoutMs)
{
    return wait (start (body), timeoutMs);
}

Spawned spawn (const juce::String& program, const juce::StringArray& arguments, const juce::File& home)
{
    Spawned process;
    int toChild[2], fromChild[2];

    if (::pipe (toChild) != 0)
        return process;

    if (::pipe (fromChild) != 0)
    {
        ::close (toChild[0]);
        ::close (toChild[1]);
        return process;
    }

    std::vector<std::string> argumentTexts { program.toStdString() };
    for (const auto& argument : arguments)
        argumentTexts.push_back (argument.toStdString());

    std::vector<std::string> environmentTexts { "HOME=" + home.getFullPathName().toStdString() };
    for (auto** each = environ; *each != nullptr; ++each)
        if (std::strncmp (*each, "HOME=", 5) != 0)
            environmentTexts.emplace_back (*each);

    // The pointers lead into the strings themselves, so neither vector may change until
    // posix_spawn has returned. Both lists must end with a null pointer.
    const auto pointers = [] (std::vector<std::string>& texts)
    {
        std::vector<char*> result;
        for (auto& text : texts)
            result.push_back (text.data());
        result.push_back (nullptr);
        return result;
    };
    auto argv = pointers (argumentTexts);
    auto envp = pointers (environmentTexts);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_adddup2 (&actions, toChild[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2 (&actions, fromChild[1], STDOUT_FILENO);
    // The child drops the original descriptors once they are duplicated. If it kept toChild[1], it
    // would hold its own input open and never read its end.
    for (auto fd : { toChild[0], toChild[1], fromChild[0], fromChild[1] })
        ::posix_spawn_file_actions_addclose (&actions, fd);

    pid_t pid = -1;
    const auto started = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy (&actions);

    ::close (toChild[0]);
    ::close (fromChild[1]);

    // posix_spawn returns the error number itself, so anything but 0 is a failure.
    if (started != 0)
    {
        ::close (toChild[1]);
        ::close (fromChild[0]);
        return process;
    }

    process.pid = pid;
    process.input = toChild[1];
    process.output = fromChild[0];
    return process;
}

bool readLine (Spawned& process, juce::String& line, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    std::string text;

    for (;;)
    {
        // Worked out anew on each pass, so the limit covers the whole line and not each byte.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();

        if (left <= 0 || process.output < 0)
            return false;

        struct pollfd ready = { process.output, POLLIN, 0 };
        const auto polled = ::poll (&ready, 1, (int) left);

        if (polled < 0 && errno == EINTR)
            continue;

        if (polled <= 0)
            return false;

        // One byte at a time, so that nothing of the next line is taken from the pipe.
        char c = 0;
        const auto got = ::read (process.output, &c, 1);

        if (got < 0 && errno == EINTR)
            continue;

        // At the end of the output, text without a closing newline is dropped and line stays as it
        // was.
        if (got <= 0)
            return false;

        if (c == '\n')
        {
            line = juce::String::fromUTF8 (text.data(), (int) text.size());
            return true;
        }

        text.push_back (c);
    }
}

int finish (Spawned& process, int timeoutMs)
{
    // Closed before the wait, so that a program reading its input to the end can leave; -1 keeps a
    // second finish from closing a reused descriptor.
    for (auto* fd : { &process.input, &process.output })
    {
        if (*fd >= 0)
            ::close (*fd);

        *fd = -1;
    }

    return wait (process.pid, timeoutMs);
}

void limitFileSize (long maxBytes)
{
    std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    // With the hard limit lowered too, an unprivileged process cannot raise it again.
    limit.rlim_cur = (rlim_t) maxBytes;
    limit.rlim_max = (rlim_t) maxBytes;
    ::setrlimit (RLIMIT_FSIZE, &limit);
}
} // namespace ChildProcess
