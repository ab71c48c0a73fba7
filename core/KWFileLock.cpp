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

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
    const auto path = file.getFullPathName().toRawUTF8();

    for (;;)
    {
        // Never through a link (a lock planted elsewhere is no lock of ours), and never waiting
        // to open a fifo planted at the name.
        fd = ::open (path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0644);

        if (fd < 0)
        {
            error = KWAtomicFile::describeError ("cannot open the " + what, file, errno);
            return;
        }

        struct stat info;

        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            error = "cannot use the " + what + " \"" + file.getFullPathName() + "\": not a file";
            break;
        }

        const auto reason = ::flock (fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;

        if (reason == 0)
        {
            // The lock is the file now at the path: one removed or replaced while it was being
            // taken locks nobody out, and it is taken again on the file that is there.
            struct stat there;

            if (::lstat (path, &there) == 0 && there.st_dev == info.st_dev && there.st_ino == info.st_ino)
            {
                status = Status::held;
                return;
            }

            ::close (fd);
            fd = -1;
            continue;
        }

        if (reason != EWOULDBLOCK && reason != EINTR)
        {
            error = KWAtomicFile::describeError ("cannot lock the " + what, file, reason);
            break;
        }

        ::close (fd);
        fd = -1;

        if (reason == EWOULDBLOCK && std::chrono::steady_clock::now() >= end)
        {
            status = Status::busy;
            return;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ::close (fd);
    fd = -1;
}

bool KWFileLock::isStillAtPath (const juce::File& file) const
{
    struct stat info, there;
    return fd >= 0 && ::fstat (fd, &info) == 0 && ::lstat (file.getFullPathName().toRawUTF8(), &there) == 0
           && there.st_dev == info.st_dev && there.st_ino == info.st_ino;
}

KWFileLock::~KWFileLock()
{
    // Closing the only descriptor of this open file lets the lock go.
    if (fd >= 0)
        ::close (fd);
}
