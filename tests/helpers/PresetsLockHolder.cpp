#include "helpers/PresetsLockHolder.h"

#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include "helpers/ChildProcess.h"
#include "processor/presets/KWPresetsCounter.h"
#include "processor/presets/KWPresetsLock.h"

namespace
{
/** The counter's lock taken as the presets code takes it: an exclusive flock of the file, opened
    never through a link; the descriptor, or -1 when it was not had within a second.
*/
int lockCounter (const juce::File& presetsFile)
{
    const auto fd = ::open (KWPresetsCounter::fileFor (presetsFile).getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);

    for (int tries = 0; fd >= 0 && tries < 1000; ++tries)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            return fd;

        ::usleep (1000);
    }

    if (fd >= 0)
        ::close (fd);

    return -1;
}
} // namespace

PresetsLockHolder::PresetsLockHolder (const juce::File& presetsFile, int patienceMs, Locks locks)
{
    int told[2], held[2];

    if (::pipe (told) != 0)
        return;

    if (::pipe (held) != 0)
    {
        ::close (told[0]);
        ::close (told[1]);
        return;
    }

    pid = ChildProcess::start ([&]
                               {
        std::unique_ptr<KWPresetsLock> lock;
        if ((locks & presetsLock) != 0)
        {
            lock = std::make_unique<KWPresetsLock> (presetsFile, 1000);
            if (! lock->isHeld())
                return 1;
        }
        if ((locks & counterLock) != 0 && lockCounter (presetsFile) < 0)
            return 1;
        (void) ::write (held[1], "h", 1);
        struct pollfd letGo = { told[0], POLLIN, 0 };
        return ::poll (&letGo, 1, patienceMs) == 1 ? 0 : 3; });

    // The holder's end closed here too, so that a holder that never took the lock ends the read.
    ::close (told[0]);
    ::close (held[1]);
    toHolder = told[1];

    char byte = 0;
    holding = pid > 0 && ::read (held[0], &byte, 1) == 1;
    ::close (held[0]);
}

PresetsLockHolder::~PresetsLockHolder()
{
    letGo();
}

int PresetsLockHolder::letGo (int timeoutMs)
{
    if (toHolder >= 0)
    {
        (void) ::write (toHolder, "g", 1);
        ::close (toHolder);
        toHolder = -1;
    }

    if (pid > 0)
    {
        exitCode = ChildProcess::wait (pid, timeoutMs);
        pid = -1;
    }

    return exitCode;
}

int PresetsLockHolder::waitUntilItLetsGo (int timeoutMs)
{
    if (pid > 0)
    {
        exitCode = ChildProcess::wait (pid, timeoutMs);
        pid = -1;
    }

    if (toHolder >= 0)
    {
        ::close (toHolder);
        toHolder = -1;
    }

    return exitCode;
}
