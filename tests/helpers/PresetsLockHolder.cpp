#include "helpers/PresetsLockHolder.h"

#include <poll.h>
#include <unistd.h>

#include "helpers/ChildProcess.h"
#include "processor/presets/KWPresetsLock.h"

PresetsLockHolder::PresetsLockHolder (const juce::File& presetsFile, int patienceMs)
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
        const KWPresetsLock lock (presetsFile, 1000);
        if (! lock.isHeld())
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
