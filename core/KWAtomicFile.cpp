#include "core/KWAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KWAtomicFile
{
namespace
{
    constexpr const char* temporaryPrefix = ".tonewisp-";
    constexpr const char* temporarySuffix = ".tmp";

    // Reading back is a second pass over the bytes; beyond this size only the size is checked.
    constexpr size_t maxReadBackBytes = (size_t) 64 * 1024 * 1024;

    // Temporary names of earlier writers, which carry no process id: removed once this old.
    constexpr juce::int64 legacyTemporaryAgeMs = (juce::int64) 60 * 60 * 1000;

    std::mutex& overrideLock()
    {
        static std::mutex mutex;
        return mutex;
    }

    BeforeReplace& beforeReplace()
    {
        static BeforeReplace function;
        return function;
    }

    ReadOverride& currentOverride()
    {
        static ReadOverride function;
        return function;
    }

    /** The process id a temporary name carries; 0 when it carries none. */
    pid_t pidOfTemporary (const juce::String& name)
    {
        const auto digits = name.fromFirstOccurrenceOf (temporaryPrefix, false, false).upToFirstOccurrenceOf ("-", false, false);

        if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 9)
            return 0;

        return (pid_t) digits.getIntValue();
    }

    bool processHasEnded (pid_t pid)
    {
        return pid > 0 && ::kill (pid, 0) != 0 && errno == ESRCH;
    }

    bool readBackMatches (const juce::File& file, const char* data, size_t size)
    {
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);

        if (fd < 0)
            return false;

        std::vector<char> buffer (65536);
        size_t offset = 0;
        bool same = true;

        while (same)
        {
            const auto got = ::read (fd, buffer.data(), buffer.size());

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
            {
                same = got == 0 && offset == size;
                break;
            }

            same = offset + (size_t) got <= size && std::memcmp (buffer.data(), data + offset, (size_t) got) == 0;
            offset += (size_t) got;
        }

        ::close (fd);
        return same;
    }

    /** Earlier writers' temporary files beside this target, left by a killed write, once they are
        old: ".tonewisp_writing*.tmp", and juce::TemporaryFile's "<name>_temp<hex><extension>".
    */
    void removeLegacyTemporaries (const juce::File& target)
    {
        const auto folder = target.getParentDirectory();
        const auto now = juce::Time::getCurrentTime();
        const auto stem = target.getFileNameWithoutExtension() + "_temp";
        const auto extension = target.getFileExtension();

        const auto isLegacy = [&] (const juce::String& name)
        {
            if (name.startsWith (".tonewisp_writing") && name.endsWith (".tmp"))
                return true;

            const auto bare = name.startsWithChar ('.') ? name.substring (1) : name;

            if (! bare.startsWith (stem) || ! bare.endsWith (extension))
                return false;

            const auto digits = bare.substring (stem.length(), bare.length() - extension.length());
            return digits.isNotEmpty() && digits.containsOnly ("0123456789abcdef");
        };

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            if (isLegacy (entry.getFile().getFileName()) && (now - entry.getModificationTime()).inMilliseconds() > legacyTemporaryAgeMs)
                entry.getFile().deleteFile();
    }

    /** The file a write replaces: the name itself, or the regular file that a link there names
        when links may stand for their files. None, with why, when the write must not go there:
        nothing is ever created, replaced or written through any other link.
    */
    juce::File fileToReplace (const juce::File& requested, Links links, juce::String& refused)
    {
        const auto path = requested.getFullPathName();
        struct stat at;

        if (::lstat (path.toRawUTF8(), &at) != 0 || ! S_ISLNK (at.st_mode))
            return requested;

        if (links == Links::refuse)
        {
            refused = "Cannot write \"" + path + "\": a link, not a regular file.";
            return {};
        }

        // Every link on the way resolved: the replacement lands on the file itself, never on a
        // link between.
        char resolved[PATH_MAX];
        struct stat there;

        if (::realpath (path.toRawUTF8(), resolved) == nullptr || ::lstat (resolved, &there) != 0 || ! S_ISREG (there.st_mode))
        {
            refused = "Cannot write \"" + path + "\": not a regular file (a link to none).";
            return {};
        }

        return juce::File (juce::String::fromUTF8 (resolved));
    }

    /** The file a write replaces, as fileToReplace finds it, or none with why: nothing but a
        regular file is ever replaced, and a folder, fifo or device planted at the name stays.
    */
    juce::File targetOf (const juce::File& requested, Links links, juce::String& refused)
    {
        const auto target = fileToReplace (requested, links, refused);

        if (refused.isNotEmpty())
            return {};

        if (target.isDirectory())
            refused = "Cannot write \"" + target.getFullPathName() + "\": a folder of that name is in the way.";
        else if (struct stat there; ::lstat (target.getFullPathName().toRawUTF8(), &there) == 0 && ! S_ISREG (there.st_mode))
            refused = "Cannot write \"" + target.getFullPathName() + "\": not a regular file.";

        return refused.isEmpty() ? target : juce::File();
    }

    /** The test seam's hook, called once the bytes are on the disk beside the target. */
    void callBeforeReplace (const juce::File& target)
    {
        BeforeReplace hook;

        {
            const std::lock_guard<std::mutex> guard (overrideLock());
            hook = beforeReplace();
        }

        if (hook)
            hook (target);
    }

    juce::File temporaryBeside (const juce::File& target, int& fd, int& error)
    {
        static std::atomic<unsigned int> counter { 0 };
        const auto folder = target.getParentDirectory();

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto name = juce::String (temporaryPrefix) + juce::String ((int) ::getpid()) + "-"
                              + juce::String (counter.fetch_add (1) + 1) + temporarySuffix;
            const auto file = folder.getChildFile (name);
            fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

            if (fd >= 0)
                return file;

            error = errno;

            if (error != EEXIST)
                return {};
        }

        return {};
    }
    /** Reads the open file to its end into bytes (sized for expected at first, grown as it goes,
    since a file may grow while it is read); 0, or the errno that stopped it.
*/
    int readAll (int fd, juce::MemoryBlock& bytes, size_t expected)
    {
        std::vector<char> buffer (65536);
        bytes.ensureSize (expected);
        size_t size = 0;

        for (;;)
        {
            const auto got = ::read (fd, buffer.data(), buffer.size());

            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;

            if (got < 0)
                return errno;

            if (got == 0)
                break;

            if (bytes.getSize() < size + (size_t) got)
                bytes.ensureSize (size + (size_t) got + size / 2);

            std::memcpy (static_cast<char*> (bytes.getData()) + size, buffer.data(), (size_t) got);
            size += (size_t) got;
        }

        bytes.setSize (size);
        return 0;
    }
} // namespace

//==================================================================================================
bool isTemporaryName (const juce::String& fileName)
{
    return fileName.startsWith (temporaryPrefix) && fileName.endsWith (temporarySuffix) && pidOfTemporary (fileName) > 0;
}

void removeStaleTemporaries (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    // Only names of this helper, and only those whose process is gone: a live writer in another
    // process (or this one) keeps its file.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, juce::String (temporaryPrefix) + "*" + temporarySuffix, juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();

        if (isTemporaryName (name) && processHasEnded (pidOfTemporary (name)))
            entry.getFile().deleteFile();
    }
}

Result write (const juce::File& requestedTarget, const void* data, size_t size, const MayReplace& mayReplace, Links links)
{
    if (requestedTarget == juce::File() || requestedTarget.getFullPathName().isEmpty())
        return Result::failure ("No file to write to.");

    // Writing through a link replaces the regular file it names, not the link; a temporary is
    // created without following any (O_EXCL), and the rename replaces a name, never what it names.
    juce::String notThere;
    const auto target = targetOf (requestedTarget, links, notThere);

    if (notThere.isNotEmpty())
        return Result::failure (notThere);

    const auto folder = target.getParentDirectory();

    if (const auto created = createFolder (folder); ! created)
        return created;

    removeStaleTemporaries (folder);
    removeLegacyTemporaries (target);

    int fd = -1;
    int error = 0;
    const auto temporary = temporaryBeside (target, fd, error);

    if (fd < 0)
        return Result::failure (describeError ("Cannot create a file in", folder, error));

    const auto fail = [&] (const juce::String& message)
    {
        if (fd >= 0)
            ::close (fd);

        ::unlink (temporary.getFullPathName().toRawUTF8());
        return Result::failure (message);
    };

    // The replacement keeps the permissions of the file it replaces.
    struct stat existing;
    if (::lstat (target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
        ::fchmod (fd, existing.st_mode & 07777);

    if (! writeAll (fd, static_cast<const char*> (data), size, error))
        return fail (describeError ("Cannot write", target, error));

    if (::fsync (fd) != 0)
        return fail (describeError ("Cannot save", target, errno));

    struct stat written;
    if (::fstat (fd, &written) != 0 || (size_t) written.st_size != size)
        return fail ("Cannot save \"" + target.getFullPathName() + "\": the disk holds another size than was written.");

    const auto closed = ::close (fd);
    fd = -1;

    if (closed != 0)
        return fail (describeError ("Cannot save", target, errno));

    if (size <= maxReadBackBytes && ! readBackMatches (temporary, static_cast<const char*> (data), size))
        return fail ("Cannot save \"" + target.getFullPathName() + "\": the bytes read back differ from those written.");

    callBeforeReplace (target);

    if (mayReplace)
        if (const auto refused = mayReplace(); refused.isNotEmpty())
            return fail (refused);

    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return fail (describeError ("Cannot replace", target, errno));

    // The rename itself reaches the disk with the folder's entry; a failure here loses nothing.
    syncFolder (folder);

    return Result::success();
}

juce::String describeError (const juce::String& what, const juce::File& file, int error)
{
    return what + " \"" + file.getFullPathName() + "\": " + juce::String::fromUTF8 (std::strerror (error));
}

bool writeAll (int fd, const void* bytes, size_t size, int& error)
{
    auto* data = static_cast<const char*> (bytes);

    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            error = errno;
            return false;
        }

        if (written == 0)
        {
            error = ENOSPC;
            return false;
        }

        data += written;
        size -= (size_t) written;
    }

    return true;
}

void syncFolder (const juce::File& folder)
{
    if (const auto dir = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0)
    {
        ::fsync (dir);
        ::close (dir);
    }
}

Result createFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return Result::success();

    const auto parent = folder.getParentDirectory();

    if (parent == folder)
        return Result::failure ("Cannot create the folder \"" + folder.getFullPathName() + "\": no folder above it.");

    if (const auto above = createFolder (parent); ! above)
        return above;

    // juce::File::createDirectory fails at a level made by someone else a moment before and then
    // leaves the levels below uncreated: mkdir's EEXIST on a folder is a success here.
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0)
        return Result::success();

    const auto error = errno;

    if (error == EEXIST && folder.isDirectory())
        return Result::success();

    return Result::failure (describeError ("Cannot create the folder", folder, error));
}

Result write (const juce::File& target, const juce::MemoryBlock& bytes, Links links)
{
    return write (target, bytes.getData(), bytes.getSize(), {}, links);
}

Result writeText (const juce::File& target, const juce::String& text)
{
    return write (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

//==================================================================================================
ReadStatus read (const juce::File& file, juce::MemoryBlock& bytes, juce::String* reason, Links links)
{
    bytes.reset();

    if (reason != nullptr)
        reason->clear();

    {
        const std::lock_guard<std::mutex> guard (overrideLock());

        if (auto& function = currentOverride())
            return function (file, bytes);
    }

    const auto unreadable = [&] (const juce::String& why)
    {
        bytes.reset();

        if (reason != nullptr)
            *reason = why;

        return ReadStatus::unreadable;
    };

    // Opened without waiting: a fifo (or a device) at the name must never block the reader, and
    // only a regular file is read. A link to a regular file reads as that file, where links may
    // stand for their files.
    const auto noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow);

    if (fd < 0)
    {
        const auto error = errno;

        // A dangling link names nothing that could be read or lost (and no write goes through it).
        if (error == ENOENT || error == ENOTDIR)
            return ReadStatus::absent;

        if (struct stat at; noFollow != 0 && ::lstat (file.getFullPathName().toRawUTF8(), &at) == 0 && S_ISLNK (at.st_mode))
            return unreadable ("a link, not a regular file");

        return unreadable (juce::String::fromUTF8 (std::strerror (error)));
    }

    struct stat info;

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        const auto isFolder = S_ISDIR (info.st_mode);
        ::close (fd);
        return unreadable (isFolder ? "a folder, not a file" : "not a regular file");
    }

    const auto error = readAll (fd, bytes, (size_t) juce::jmax ((off_t) 0, info.st_size));
    ::close (fd);

    if (error != 0)
        return unreadable (juce::String::fromUTF8 (std::strerror (error)));

    return ReadStatus::read;
}

void setBeforeReplaceForTesting (BeforeReplace hook)
{
    const std::lock_guard<std::mutex> guard (overrideLock());
    beforeReplace() = std::move (hook);
}

void setReadOverrideForTesting (ReadOverride readOverride)
{
    const std::lock_guard<std::mutex> guard (overrideLock());
    currentOverride() = std::move (readOverride);
}
} // namespace KWAtomicFile
