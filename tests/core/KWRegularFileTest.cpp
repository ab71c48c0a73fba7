/*
 * Opens names of many kinds through KWRegularFile and checks what comes back: an open descriptor
 * for a regular file, or a status, folder flag and errno value for the rest. Planted lays out a
 * temporary folder, typeAt records what stands at a name before and after an open, and contentsOf
 * reads back through the descriptor. The table test opens on a second thread with a time limit, so
 * that an open stuck on a fifo fails the test instead of hanging it. Later tests cover the mode of
 * created files, the descriptor's flags and who closes it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/KWRegularFile.h"
#include "helpers/ScopedTempHome.h"

namespace KWRegularFileTests
{
using Links = KWRegularFile::Links;
using Status = KWRegularFile::Status;

/** A folder holding one of everything an open may meet at a name. */
struct Planted
{
    // home is built before this body runs, so file() already works here. The checks are EXPECT and
    // not ASSERT because ASSERT macros return, which a constructor does not allow.
    Planted()
    {
        EXPECT_TRUE (file ("regular").replaceWithText ("bytes"));
        EXPECT_TRUE (file ("folder").createDirectory());
        EXPECT_EQ (::mkfifo (file ("fifo").getFullPathName().toRawUTF8(), 0644), 0);
        EXPECT_TRUE (file ("regular").createSymbolicLink (file ("link to regular"), false));
        EXPECT_TRUE (file ("fifo").createSymbolicLink (file ("link to fifo"), false));
        EXPECT_TRUE (file ("folder").createSymbolicLink (file ("link to folder"), false));
        // nowhere is never made, which leaves this link dangling and lets the table test see
        // whether an open created its target.
        EXPECT_TRUE (file ("nowhere").createSymbolicLink (file ("dangling"), false));
    }

    juce::File file (const char* name) const { return home.folder().getChildFile (name); }

    ScopedTempHome home;
};

juce::String contentsOf (int fd)
{
    char buffer[64];
    // pread at offset 0 leaves the descriptor's position alone, so the result does not depend on
    // earlier reads or writes. An empty file and a failed read both give an empty string.
    const auto got = ::pread (fd, buffer, sizeof (buffer), 0);
    return got > 0 ? juce::String::fromUTF8 (buffer, (int) got) : juce::String();
}

mode_t typeAt (const juce::File& file)
{
    struct stat info;
    // lstat describes a link itself, not its target. A missing name gives 0, so it compares equal
    // before and after an open that creates nothing.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

/** Opens as the program does; an open that waits fails the test (and is let go so it can end). */
KWRegularFile openWithoutWaiting (const juce::File& file, int flags, Links links)
{
    // The lambda holds references to the parameters, which works because get() below waits for the
    // open to finish before this function returns.
    auto opening = std::async (std::launch::async, [&]
                               { return KWRegularFile::open (file, flags, links); });

    // get() and the future's destructor both wait for the thread, so a stuck open has to be freed
    // before either is reached.
    if (opening.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        // A reader waits for a writer, a writer for a reader: the other end lets either go.
        for (const auto otherEnd : { O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK })
            if (const auto fd = ::open (file.getFullPathName().toRawUTF8(), otherEnd | O_CLOEXEC); fd >= 0)
                ::close (fd);

        ADD_FAILURE() << "waited to open \"" << file.getFullPathName() << "\"";
    }

    return opening.get();
}

constexpr int reading = KWRegularFile::forReading;
constexpr int writing = KWRegularFile::forWriting;
constexpr int creatingForWriting = KWRegularFile::forWriting | KWRegularFile::creating;

// Only a regular file stays open; everything else is told apart without waiting on it, and left
// at its name as it was.
TEST (RegularFile, OpensOnlyARegularFileAndTellsWhatElseStandsAtTheName)
{
    struct Case
    {
        const char* name;
        const char* at;
        int flags;
        Links links;
        Status status;
        bool folder;
        // The errno value expected. POSIX open refuses a folder for writing with EISDIR, and a
        // non-blocking write open of a fifo without a reader with ENXIO. For reading both can be
        // opened, so their type is found without an error and this stays 0.
        int error;
    };
    // A missing folder on the way is absent for a plain open but failed with ENOENT when creating,
    // since the file cannot be made there. A dangling link that may be followed is absent for
    // reading, but link with ENOENT when creating, because nothing is created through it.
    const Case cases[] = {
        { "a regular file", "regular", reading, Links::refuse, Status::opened, false, 0 },
        { "a regular file, for writing", "regular", writing, Links::refuse, Status::opened, false, 0 },
        { "a missing file", "missing", reading, Links::refuse, Status::absent, false, 0 },
        { "a missing folder on the way", "missing/below", reading, Links::refuse, Status::absent, false, 0 },
        { "a file below a file", "regular/below", reading, Links::followToRegularFile, Status::absent, false, 0 },
        { "a missing folder on the way, to create", "missing/below", creatingForWriting, Links::refuse, Status::failed, false, ENOENT },
        { "a folder", "folder", reading, Links::refuse, Status::notRegular, true, 0 },
        { "a folder, for writing", "folder", writing, Links::refuse, Status::notRegular, true, EISDIR },
        { "a fifo", "fifo", reading, Links::refuse, Status::notRegular, false, 0 },
        { "a fifo, for writing", "fifo", writing, Links::refuse, Status::notRegular, false, ENXIO },
        { "a fifo, to create", "fifo", creatingForWriting, Links::followToRegularFile, Status::notRegular, false, ENXIO },
        { "a device", "/dev/null", reading, Links::refuse, Status::notRegular, false, 0 },
        { "a link refused", "link to regular", reading, Links::refuse, Status::link, false, ELOOP },
        { "a link refused, to create", "link to regular", creatingForWriting, Links::refuse, Status::link, false, ELOOP },
        { "a link allowed to a regular file", "link to regular", reading, Links::followToRegularFile, Status::opened, false, 0 },
        { "a link allowed to a regular file, to create", "link to regular", creatingForWriting, Links::followToRegularFile, Status::opened, false, 0 },
        { "a link allowed to a fifo", "link to fifo", reading, Links::followToRegularFile, Status::notRegular, false, 0 },
        { "a link allowed to a fifo, for writing", "link to fifo", writing, Links::followToRegularFile, Status::notRegular, false, ENXIO },
        { "a link allowed to a folder", "link to folder", writing, Links::followToRegularFile, Status::notRegular, true, EISDIR },
        { "a link refused to a fifo", "link to fifo", reading, Links::refuse, Status::link, false, ELOOP },
        { "a dangling link refused", "dangling", reading, Links::refuse, Status::link, false, ELOOP },
        { "a dangling link allowed", "dangling", reading, Links::followToRegularFile, Status::absent, false, 0 },
        { "a dangling link allowed, to create", "dangling", creatingForWriting, Links::followToRegularFile, Status::link, false, ENOENT },
    };

    const Planted planted;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = juce::File::isAbsolutePath (c.at) ? juce::File (c.at) : planted.file (c.at);
        const auto typeBefore = typeAt (file);

        const auto opened = openWithoutWaiting (file, c.flags, c.links);

        EXPECT_EQ (opened.getStatus(), c.status);
        EXPECT_EQ (opened.isOpen(), c.status == Status::opened);
        EXPECT_EQ (opened.getDescriptor() >= 0, c.status == Status::opened);
        EXPECT_EQ (opened.isFolder(), c.folder);
        EXPECT_EQ (opened.getError(), c.error);
        EXPECT_EQ (typeAt (file), typeBefore) << "left as it was";

        // A write-only descriptor cannot be read with pread, so just the cases opened for reading
        // compare the bytes.
        if (opened && (c.flags & writing) == 0)
        {
            EXPECT_EQ (contentsOf (opened.getDescriptor()), "bytes");
        }
    }

    EXPECT_FALSE (planted.file ("nowhere").exists()) << "nothing created where a dangling link points";
    // The file was opened for writing directly, and with creating through a link, and neither open
    // emptied it.
    EXPECT_EQ (planted.file ("regular").loadFileAsString(), "bytes");
}

TEST (RegularFile, CreatesAMissingFileWithItsModeNeverThroughALink)
{
    for (const auto links : { Links::refuse, Links::followToRegularFile })
    {
        SCOPED_TRACE (links == Links::refuse ? "links refused" : "links allowed");
        // Planted afresh each round, so that new is missing at the first open.
        const Planted planted;
        const auto file = planted.file ("new");

        auto opened = KWRegularFile::open (file, creatingForWriting, links, 0600);
        ASSERT_EQ (opened.getStatus(), Status::opened);
        ASSERT_EQ (::write (opened.getDescriptor(), "new", 3), 3);
        EXPECT_EQ (opened.close(), 0);

        struct stat info;
        ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISREG (info.st_mode));
        // A usual umask such as 022 takes nothing away from 0600, so the mode arrives whole.
        EXPECT_EQ (info.st_mode & 0777, 0600u);
        EXPECT_EQ (file.loadFileAsString(), "new");

        // An existing file is opened as it is: neither emptied nor given the mode.
        const auto again = KWRegularFile::open (file, creatingForWriting | KWRegularFile::forReading, links, 0644);
        ASSERT_EQ (again.getStatus(), Status::opened);
        EXPECT_EQ (contentsOf (again.getDescriptor()), "new");
    }
}

// The open never waits, but the descriptor it hands over does the caller's blocking I/O; it is
// never handed to a program this one starts.
TEST (RegularFile, TheDescriptorIsCloseOnExecAndBlocksUnlessAskedNotTo)
{
    struct Case
    {
        const char* name;
        int flags;
        bool nonBlocking;
        bool appending;
    };
    const Case cases[] = {
        { "reading", reading, false, false },
        { "reading, without blocking", reading | KWRegularFile::nonBlocking, true, false },
        { "appending", KWRegularFile::appending, false, true },
    };

    const Planted planted;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto opened = KWRegularFile::open (planted.file ("regular"), c.flags, Links::refuse);
        ASSERT_TRUE (opened);

        const auto status = ::fcntl (opened.getDescriptor(), F_GETFL);
        EXPECT_EQ ((status & O_NONBLOCK) != 0, c.nonBlocking);
        EXPECT_EQ ((status & O_APPEND) != 0, c.appending);
        // The access mode is a masked value, not a bit: O_RDONLY is 0 on Linux and macOS, so it
        // has to be compared after masking.
        EXPECT_EQ (status & O_ACCMODE, c.appending ? O_WRONLY : O_RDONLY);
        EXPECT_NE (::fcntl (opened.getDescriptor(), F_GETFD) & FD_CLOEXEC, 0);
    }

    const auto both = KWRegularFile::open (planted.file ("regular"), reading | KWRegularFile::appending, Links::refuse);
    ASSERT_TRUE (both);
    EXPECT_EQ (::fcntl (both.getDescriptor(), F_GETFL) & O_ACCMODE, O_RDWR);
    // O_APPEND puts the byte after the existing five although nothing has moved the position from
    // 0.
    ASSERT_EQ (::write (both.getDescriptor(), "+", 1), 1);
    EXPECT_EQ (planted.file ("regular").loadFileAsString(), "bytes+");
}

bool isOpenDescriptor (int fd)
{
    // fcntl fails on a closed number. Later opens reuse numbers, so the answer means something
    // only while nothing else has opened a file since.
    return ::fcntl (fd, F_GETFD) != -1;
}

// One owner at a time closes the descriptor: the last holder when it goes, never twice, never
// one it handed over.
TEST (RegularFile, TheDescriptorIsClosedOnceByItsLastHolder)
{
    const Planted planted;
    int fd = -1;

    {
        auto first = KWRegularFile::open (planted.file ("regular"), reading, Links::refuse);
        fd = first.getDescriptor();
        ASSERT_GE (fd, 0);

        KWRegularFile second (std::move (first));
        EXPECT_FALSE (first.isOpen());
        EXPECT_EQ (second.getDescriptor(), fd);

        KWRegularFile third;
        EXPECT_EQ (third.getStatus(), Status::absent);
        third = std::move (second);
        EXPECT_EQ (third.getDescriptor(), fd);
        EXPECT_EQ (third.getStatus(), Status::opened);
        EXPECT_TRUE (isOpenDescriptor (fd));

        // Another file moved in closes the one held before.
        third = KWRegularFile::open (planted.file ("regular"), reading, Links::refuse);
        // The new file is opened before the assignment drops the old one, so the two numbers
        // differ and the old one can be tested for being closed.
        ASSERT_NE (third.getDescriptor(), fd);
        EXPECT_FALSE (isOpenDescriptor (fd));
        fd = third.getDescriptor();
    }

    EXPECT_FALSE (isOpenDescriptor (fd)) << "closed when its holder went";

    auto opened = KWRegularFile::open (planted.file ("regular"), reading, Links::refuse);
    // release hands the descriptor over, so close() afterwards has nothing to do and returns 0,
    // and the test must close the number itself.
    const auto released = opened.release();
    EXPECT_FALSE (opened.isOpen());
    EXPECT_EQ (opened.close(), 0);
    EXPECT_TRUE (isOpenDescriptor (released)) << "the caller's now";
    ::close (released);
}
} // namespace KWRegularFileTests
