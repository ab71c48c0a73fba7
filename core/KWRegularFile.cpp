#include "core/KWRegularFile.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int openFlagsFor (int flags, KWRegularFile::Links links)
{
    const auto writing = (flags & (KWRegularFile::forWriting | KWRegularFile::appending)) != 0;
    const auto access = ! writing ? O_RDONLY : ((flags & KWRegularFile::forReading) != 0 ? O_RDWR : O_WRONLY);

    // Never waiting to open: a fifo without a writer (or a reader) and a device answer at once.
    return access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | ((flags & KWRegularFile::appending) != 0 ? O_APPEND : 0)
           | (links == KWRegularFile::Links::refuse ? O_NOFOLLOW : 0);
}

bool isLinkAt (const char* path)
{
    struct stat info;
    return ::lstat (path, &info) == 0 && S_ISLNK (info.st_mode);
}
} // namespace

KWRegularFile KWRegularFile::open (const juce::File& file, int flags, Links links, mode_t mode)
{
    const auto& pathName = file.getFullPathName();
    const auto* path = pathName.toRawUTF8();
    const auto base = openFlagsFor (flags, links);
    const auto creating = (flags & KWRegularFile::creating) != 0;
    int fd = -1;

    if (creating && links == Links::followToRegularFile)
    {
        // A link may stand for the file it names, but nothing is ever created where it points:
        // what is there is opened first, and only a name with nothing at all is created.
        fd = ::open (path, base);

        if (fd < 0 && errno == ENOENT)
        {
            if (isLinkAt (path))
                return { Status::link, ENOENT };

            fd = ::open (path, base | O_CREAT | O_NOFOLLOW, mode);
        }
    }
    else
    {
        fd = ::open (path, base | (creating ? O_CREAT : 0), mode);
    }

    if (fd < 0)
        return notOpened (path, errno, links, creating);

    KWRegularFile opened { Status::opened, 0 };
    opened.fd = fd;
    struct stat info;

    if (::fstat (fd, &info) != 0)
    {
        const auto error = errno;
        opened.close();
        return { Status::failed, error };
    }

    if (! S_ISREG (info.st_mode))
    {
        opened.close();
        return { Status::notRegular, 0, S_ISDIR (info.st_mode) };
    }

    if ((flags & nonBlocking) == 0)
        if (const auto now = ::fcntl (fd, F_GETFL); now != -1)
            (void) ::fcntl (fd, F_SETFL, now & ~O_NONBLOCK);

    return opened;
}

KWRegularFile KWRegularFile::notOpened (const char* path, int error, Links links, bool creating)
{
    if ((error == ENOENT || error == ENOTDIR) && ! creating)
        return { Status::absent, 0 };

    if (error == ELOOP && (links == Links::refuse || creating) && isLinkAt (path))
        return { Status::link, error };

    // The open itself refused what is there (a folder opened for writing, a fifo without a
    // reader, a device or socket): told apart from a system error by what stands there.
    struct stat there;
    const auto found = links == Links::refuse ? ::lstat (path, &there) : ::stat (path, &there);

    if (found == 0 && ! S_ISREG (there.st_mode) && ! S_ISLNK (there.st_mode) && error != EACCES && error != EPERM)
        return { Status::notRegular, error, S_ISDIR (there.st_mode) };

    return { Status::failed, error };
}

KWRegularFile::KWRegularFile (Status statusToUse, int errorToUse, bool isAFolder) noexcept
    : status (statusToUse), error (errorToUse), folder (isAFolder)
{
}

KWRegularFile::KWRegularFile (KWRegularFile&& other) noexcept
    : fd (std::exchange (other.fd, -1)), status (other.status), error (other.error), folder (other.folder)
{
}

KWRegularFile& KWRegularFile::operator= (KWRegularFile&& other) noexcept
{
    if (this != &other)
    {
        close();
        fd = std::exchange (other.fd, -1);
        status = other.status;
        error = other.error;
        folder = other.folder;
    }

    return *this;
}

KWRegularFile::~KWRegularFile()
{
    close();
}

int KWRegularFile::close()
{
    if (fd < 0)
        return 0;

    // Linux frees the descriptor even when close fails: it is never closed twice.
    const auto closed = ::close (std::exchange (fd, -1));
    return closed == 0 ? 0 : errno;
}

int KWRegularFile::release() noexcept
{
    return std::exchange (fd, -1);
}
