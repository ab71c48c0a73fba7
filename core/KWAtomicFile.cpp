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

#include "core/KWFileIdentity.h"

namespace KWAtomicFile
{
namespace
{
    constexpr const char* temporaryPrefix = ".tonewisp-";
    constexpr const char* temporarySuffix = ".tmp";

    // Reading back is a second pass over the bytes; beyond this size only the size is checked.
    constexpr size_t maxReadBackBytes = (size_t) 64 * 1024 * 1024;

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
        const auto opened = KWRegularFile::open (file, KWRegularFile::forReading, Links::refuse);

        if (! opened)
            return false;

        std::vector<char> buffer (65536);
        size_t offset = 0;
        bool same = true;

        while (same)
        {
            const auto got = ::read (opened.getDescriptor(), buffer.data(), buffer.size());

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

        return same;
    }

    /** The file a write replaces: the name itself, or the regular file that a link there names
        when links may stand for their files. None, with why, when the write must not go there:
        nothing is ever created, replaced or written through any other link.
    */
    juce::File fileToReplace (const juce::File& requested, Links links, Result& refused)
    {
        const auto path = requested.getFullPathName();

        if (! KWFileIdentity::atPath (requested).isLink())
            return requested;

        if (links == Links::refuse)
        {
            refused = Result::failure ("Cannot write", requested, juce::String ("a link, not a regular file."));
            return {};
        }

        // Every link on the way resolved: the replacement lands on the file itself, never on a
        // link between.
        char resolved[PATH_MAX];

        if (::realpath (path.toRawUTF8(), resolved) == nullptr || ! KWFileIdentity::atPath (juce::File (juce::String::fromUTF8 (resolved))).isRegular())
        {
            refused = Result::failure ("Cannot write", requested, juce::String ("not a regular file (a link to none)."));
            return {};
        }

        return juce::File (juce::String::fromUTF8 (resolved));
    }

    /** The file a write replaces, as fileToReplace finds it, or none with why: nothing but a
        regular file is ever replaced, and a folder, fifo or device planted at the name stays.
    */
    juce::File targetOf (const juce::File& requested, Links links, Result& refused)
    {
        refused = Result::success();
        const auto target = fileToReplace (requested, links, refused);

        if (! refused)
            return {};

        const auto there = KWFileIdentity::atPath (target);

        if (there.isFolder())
            refused = Result::failure ("Cannot write", target, juce::String ("a folder of that name is in the way."));
        else if (there.exists() && ! there.isRegular())
            refused = Result::failure ("Cannot write", target, juce::String ("not a regular file."));

        return refused ? target : juce::File();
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

    /** Puts the bytes into the temporary file just created, whose descriptor is closed here in
        every case: written, synced to the disk, and checked by its size and read back.
    */
    Result fillTemporary (int fd, const juce::File& temporary, const juce::File& target, const char* data, size_t size)
    {
        const auto fail = [fd] (const Result& failed)
        {
            ::close (fd);
            return failed;
        };

        // The replacement keeps the permissions of the file it replaces.
        struct stat existing;
        if (::lstat (target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
            ::fchmod (fd, existing.st_mode & 07777);

        if (int error = 0; ! writeAll (fd, data, size, error))
            return fail (Result::failure ("Cannot write", target, error));

        if (::fsync (fd) != 0)
            return fail (Result::failure ("Cannot save", target, errno));

        struct stat written;
        if (::fstat (fd, &written) != 0 || (size_t) written.st_size != size)
            return fail (Result::failure ("Cannot save", target, juce::String ("the disk holds another size than was written.")));

        if (::close (fd) != 0)
            return Result::failure ("Cannot save", target, errno);

        if (size <= maxReadBackBytes && ! readBackMatches (temporary, data, size))
            return Result::failure ("Cannot save", target, juce::String ("the bytes read back differ from those written."));

        return Result::success();
    }

    /** Renames the temporary file, on the disk whole, over the target. */
    Result renameOver (const juce::File& temporary, const juce::File& target)
    {
        if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            return Result::failure ("Cannot replace", target, errno);

        // The rename itself reaches the disk with the folder's entry; a failure here loses nothing.
        syncFolder (target.getParentDirectory());
        return Result::success();
    }

    /** Renames the temporary file over the target once the caller lets it. */
    Result replaceWith (const juce::File& temporary, const juce::File& target, const MayReplace& mayReplace)
    {
        callBeforeReplace (target);

        if (mayReplace)
            if (const auto refused = mayReplace(); refused.isNotEmpty())
                return Result::failure (refused);

        return renameOver (temporary, target);
    }

    /** Why a file to be read was not opened, as read() reports it. */
    juce::String whyNotOpened (const KWRegularFile& opened)
    {
        switch (opened.getStatus())
        {
            case KWRegularFile::Status::link:
                return "a link, not a regular file";
            case KWRegularFile::Status::notRegular:
                return opened.isFolder() ? "a folder, not a file" : "not a regular file";
            case KWRegularFile::Status::opened:
            case KWRegularFile::Status::absent:
            case KWRegularFile::Status::failed:
                break;
        }

        return juce::String::fromUTF8 (std::strerror (opened.getError()));
    }

    using ReplaceStep = std::function<Result (const juce::File& temporary, const juce::File& target)>;

    /** The steps every write takes: the target found, its folder made, the bytes put beside it in
        a temporary file, and that file put in its place by replace. The temporary is removed on
        any failure, while it is still the file this write made.
    */
    Result writeThrough (const juce::File& requestedTarget, const void* data, size_t size, Links links, const ReplaceStep& replace)
    {
        if (requestedTarget == juce::File() || requestedTarget.getFullPathName().isEmpty())
            return Result::failure ("No file to write to.");

        // Writing through a link replaces the regular file it names, not the link; a temporary is
        // created without following any (O_EXCL), and the rename replaces a name, never what it
        // names.
        Result notThere;
        const auto target = targetOf (requestedTarget, links, notThere);

        if (! notThere)
            return notThere;

        const auto folder = target.getParentDirectory();

        if (const auto created = createFolder (folder); ! created)
            return created;

        removeStaleTemporaries (folder);

        int fd = -1;
        int error = 0;
        const auto temporary = temporaryBeside (target, fd, error);

        if (fd < 0)
            return Result::failure ("Cannot create a file in", folder, error);

        const auto ours = KWFileIdentity::ofDescriptor (fd);
        auto result = fillTemporary (fd, temporary, target, static_cast<const char*> (data), size);

        if (result)
            result = replace (temporary, target);

        if (! result && ours.isAt (temporary))
            ::unlink (temporary.getFullPathName().toRawUTF8());

        return result;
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

Result write (const juce::File& target, const void* data, size_t size, const MayReplace& mayReplace, Links links)
{
    return writeThrough (target, data, size, links, [&mayReplace] (const juce::File& temporary, const juce::File& resolved)
                         { return replaceWith (temporary, resolved, mayReplace); });
}

Result Result::failure (const juce::String& what, const juce::File& file, int error)
{
    return failure (describeError (what, file, error), juce::String::fromUTF8 (std::strerror (error)));
}

Result Result::failure (const juce::String& what, const juce::File& file, const juce::String& cause)
{
    return failure (what + " \"" + file.getFullPathName() + "\": " + cause, cause);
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
        return Result::failure ("Cannot create the folder", folder, juce::String ("no folder above it."));

    if (const auto above = createFolder (parent); ! above)
        return above;

    // juce::File::createDirectory fails at a level made by someone else a moment before and then
    // leaves the levels below uncreated: mkdir's EEXIST on a folder is a success here.
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0)
        return Result::success();

    const auto error = errno;

    if (error == EEXIST && folder.isDirectory())
        return Result::success();

    return Result::failure ("Cannot create the folder", folder, error);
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
    // stand for their files; a dangling one names nothing that could be read or lost.
    const auto opened = KWRegularFile::open (file, KWRegularFile::forReading, links);

    if (opened.getStatus() == KWRegularFile::Status::absent)
        return ReadStatus::absent;

    if (! opened)
        return unreadable (whyNotOpened (opened));

    struct stat info;
    const auto size = ::fstat (opened.getDescriptor(), &info) == 0 ? juce::jmax ((off_t) 0, info.st_size) : (off_t) 0;

    if (const auto error = readAll (opened.getDescriptor(), bytes, (size_t) size); error != 0)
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
