/*
 * Takes device, inode and file type from one lstat or fstat call and answers later questions from
 * that snapshot; only isAt looks at the disk again.
 */
#include "core/KWFileIdentity.h"

#include <sys/stat.h>

KWFileIdentity::KWFileIdentity (dev_t deviceToUse, ino_t inodeToUse, mode_t typeToUse) noexcept
    : found (true), device (deviceToUse), inode (inodeToUse), type (typeToUse)
{
}

KWFileIdentity KWFileIdentity::atPath (const juce::File& file)
{
    struct stat info;

    // Any lstat failure gives none, not just a missing name.
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return { info.st_dev, info.st_ino, (mode_t) (info.st_mode & S_IFMT) };
}

KWFileIdentity KWFileIdentity::ofDescriptor (int fd)
{
    struct stat info;

    if (fd < 0 || ::fstat (fd, &info) != 0)
        return {};

    return { info.st_dev, info.st_ino, (mode_t) (info.st_mode & S_IFMT) };
}

bool KWFileIdentity::isRegular() const noexcept
{
    return found && S_ISREG (type);
}

bool KWFileIdentity::isLink() const noexcept
{
    return found && S_ISLNK (type);
}

bool KWFileIdentity::isFolder() const noexcept
{
    return found && S_ISDIR (type);
}

bool KWFileIdentity::isAt (const juce::File& file) const
{
    // Two nones compare equal, so without testing found an empty identity would match a missing
    // file.
    return found && atPath (file) == *this;
}

bool KWFileIdentity::operator== (const KWFileIdentity& other) const noexcept
{
    // Inode numbers are unique only within one device, so both must match.
    return found == other.found && (! found || (device == other.device && inode == other.inode));
}
