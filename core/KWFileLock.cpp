#include "core/KWFileLock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <sys/file.h>
#include <unistd.h>

#include "core/KWAtomicFile.h"
#include "core/KWFileIdentity.h"
#include "core/KWRegularFile.h"

KWFileLock::KWFileLock (const juce::File& file, int timeoutMs, const juce::String& what)
{
    if (const auto created = KWAtomicFile::createFolder (file.getParentDirectory()); ! created)
    {
        error = created.error;
        reason = created.reason;
        return;
    }

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));

    for (;;)
    {
        // Never through a link (a lock planted elsewhere is no lock of ours), and never waiting
        // to open a fifo planted at the name.
        auto opened = KWRegularFile::open (file, KWRegularFile::forReading | KWRegularFile::forWriting | KWRegularFile::creating, KWRegularFile::Links::refuse, 0644);

        if (! opened)
        {
            const auto failed = opened.getError() != 0 ? KWAtomicFile::Result::failure ("cannot open the " + what, file, opened.getError())
                                                       : KWAtomicFile::Result::failure ("cannot use the " + what, file, juce::String ("not a file"));
            error = failed.error;
            reason = failed.reason;
            return;
        }

        const auto refusal = ::flock (opened.getDescriptor(), LOCK_EX | LOCK_NB) == 0 ? 0 : errno;

        if (refusal == 0)
        {
            // The lock is the file now at the path: one removed or replaced while it was being
            // taken locks nobody out, and it is taken again on the file that is there.
            if (KWFileIdentity::ofDescriptor (opened.getDescriptor()).isAt (file))
            {
                fd = opened.release();
                status = Status::held;
                return;
            }

            continue;
        }

        if (refusal != EWOULDBLOCK && refusal != EINTR)
        {
            const auto failed = KWAtomicFile::Result::failure ("cannot lock the " + what, file, refusal);
            error = failed.error;
            reason = failed.reason;
            return;
        }

        opened.close();

        if (refusal == EWOULDBLOCK && std::chrono::steady_clock::now() >= end)
        {
            status = Status::busy;
            return;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

bool KWFileLock::isStillAtPath (const juce::File& file) const
{
    return fd >= 0 && KWFileIdentity::ofDescriptor (fd).isAt (file);
}

KWFileLock::~KWFileLock()
{
    // Closing the only descriptor of this open file lets the lock go.
    if (fd >= 0)
        ::close (fd);
}
