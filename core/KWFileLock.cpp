#include "core/KWFileLock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/KWAtomicFile.h"

KWFileLock::KWFileLock (const juce::File& file, int timeoutMs, const juce::String& what)
{
    if (const auto created = KWAtomicFile::createFolder (file.getParentDirectory()); ! created)
    {
        error = created.error;
        return;
    }

    // Never through a link: a lock planted elsewhere is no lock of ours.
    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);

    if (fd < 0)
    {
        error = KWAtomicFile::describeError ("cannot open the " + what, file, errno);
        return;
    }

    struct stat info;

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        error = "cannot use the " + what + " \"" + file.getFullPathName() + "\": not a file";
        ::close (fd);
        fd = -1;
        return;
    }

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));

    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            status = Status::held;
            return;
        }

        const auto reason = errno;

        if (reason != EWOULDBLOCK && reason != EINTR)
        {
            error = KWAtomicFile::describeError ("cannot lock the " + what, file, reason);
            break;
        }

        if (reason == EWOULDBLOCK && std::chrono::steady_clock::now() >= end)
        {
            status = Status::busy;
            break;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ::close (fd);
    fd = -1;
}

KWFileLock::~KWFileLock()
{
    // Closing the only descriptor of this open file lets the lock go.
    if (fd >= 0)
        ::close (fd);
}
