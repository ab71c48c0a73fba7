/*
 * Mounts a tmpfs in the constructor and detaches it in the destructor; between them fill() and
 * freeSpace() write and unlink one filler file. A failed mount leaves its reason in error instead
 * of throwing.
 */
#include "helpers/ScopedSmallDisk.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

ScopedSmallDisk::ScopedSmallDisk (const juce::File& emptyFolder, size_t bytes)
    : folder (emptyFolder), filler (emptyFolder.getChildFile ("filler"))
{
    const auto options = "size=" + juce::String ((juce::int64) bytes) + ",mode=0755";

    if (::mount ("tonewisp-small-disk", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, options.toRawUTF8()) != 0)
        error = "cannot mount a tmpfs of " + juce::String ((juce::int64) bytes) + " bytes on \"" + folder.getFullPathName() + "\": " + juce::String (std::strerror (errno));
    else
        mounted = true;
}

ScopedSmallDisk::~ScopedSmallDisk()
{
    if (mounted)
        ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
}

bool ScopedSmallDisk::fill()
{
    // Appending lets a second fill() go on from the end of a filler that is still there.
    const auto fd = ::open (filler.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

    // A disk without room for even the new file's entry counts as full.
    if (fd < 0)
        return errno == ENOSPC;

    const std::vector<char> block (4096, 'f');
    auto reason = 0;

    // Whole blocks, then single bytes, so that not one byte more fits.
    for (const auto size : { block.size(), (size_t) 1 })
    {
        for (;;)
        {
            const auto wrote = ::write (fd, block.data(), size);

            if (wrote > 0)
                continue;

            // A write of zero bytes counts as full, and an interrupted one is retried; any other
            // error ends this pass.
            reason = wrote < 0 ? errno : ENOSPC;
            if (reason != EINTR)
                break;
        }
    }

    ::fsync (fd);
    ::close (fd);
    return reason == ENOSPC;
}

void ScopedSmallDisk::freeSpace()
{
    ::unlink (filler.getFullPathName().toRawUTF8());
}
