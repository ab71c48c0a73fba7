#include "helpers/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ChildProcess
{
pid_t start (const std::function<int()>& body)
{
    const auto pid = ::fork();

    if (pid == 0)
    {
        int code = 99;

        try
        {
            code = body();
        }
        catch (...)
        {
            code = 98;
        }

        ::_exit (code);
    }

    return pid;
}

int wait (pid_t pid, int timeoutMs)
{
    if (pid <= 0)
        return -1;

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        int status = 0;
        const auto done = ::waitpid (pid, &status, WNOHANG);

        if (done == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        if (done < 0)
            return -1;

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

void limitFileSize (long maxBytes)
{
    std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    limit.rlim_cur = (rlim_t) maxBytes;
    limit.rlim_max = (rlim_t) maxBytes;
    ::setrlimit (RLIMIT_FSIZE, &limit);
}
} // namespace ChildProcess
