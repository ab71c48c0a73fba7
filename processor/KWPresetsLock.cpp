/*
 * Takes an exclusive lock in the constructor and gives it up in the destructor, so the lock lasts
 * as long as the object. The constructor makes the folder, opens the lock file, checks that it is
 * a regular one, then retries a non-blocking flock until it succeeds or time runs out. The status
 * begins as failed and changes only to held or busy, so the early returns need to set nothing but
 * the error.
 */
#include "processor/KWPresetsLock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/KWAtomicFile.h"

juce::File KWPresetsLock::fileFor (const juce::File& presetsFile)
{
    return presetsFile.getSiblingFile (presetsFile.getFileName() + ".lock");
}

KWPresetsLock::KWPresetsLock (const juce::File& presetsFile, int timeoutMs)
{
    const auto file = fileFor (presetsFile);
    const auto folder = file.getParentDirectory();

    if (const auto created = KWAtomicFile::createFolder (folder); ! created)
    {
        error = created.error;
        return;
    }

    // Never through a link: a lock planted elsewhere is no lock of ours.
    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);

    if (fd < 0)
    {
        error = "cannot open the presets lock \"" + file.getFullPathName() + "\": " + juce::String::fromUTF8 (std::strerror (errno));
        return;
    }

    struct stat info;

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        error = "cannot use the presets lock \"" + file.getFullPathName() + "\": not a file";
        ::close (fd);
        // Keeps the destructor from closing the same number twice, when it could already belong to
        // another file.
        fd = -1;
        return;
    }

    // A negative timeout counts as 0. The loop tries the lock before it looks at the clock, so 0
    // still gives one try.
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
            error = "cannot lock \"" + file.getFullPathName() + "\": " + juce::String::fromUTF8 (std::strerror (reason));
            break;
        }

        // An interrupted call says nothing about another holder, so it is retried even after the
        // deadline.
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

KWPresetsLock::~KWPresetsLock()
{
    // Closing the only descriptor of this open file lets the lock go.
    if (fd >= 0)
        ::close (fd);
}
