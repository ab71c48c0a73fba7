/*
 * Exercises KWAtomicFile against a real file system, inside temporary home folders. The usual path
 * is to plant something at a name, call a write, read or createFolder, then compare the returned
 * status or message, the contents at the target and the folder listing from namesIn, which also
 * shows a temporary file left behind. Work that would change the test process itself, or that
 * needs several processes at once, runs in children started by ChildProcess, which report through
 * their exit codes. The read override set in one test is shared by later reads in the process, so
 * that test removes it again.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/KWAtomicFile.h"
#include "helpers/ChildProcess.h"
#include "helpers/ScopedTempHome.h"

namespace KWAtomicFileTests
{
// Lists the direct children only, files and folders alike, hidden names included, so a leftover
// ".tmp" file makes a comparison fail. Directory order is not fixed, hence the case-sensitive
// sort; a caller comparing several names must sort its expected list the same way.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}

/** A process id that no process holds: a child that has ended and been waited for. */
pid_t endedPid()
{
    const auto pid = ChildProcess::start ([]
                                          { return 0; });
    // Until it is waited for, an ended child still holds its id as a zombie and would look like a
    // running process.
    ChildProcess::wait (pid);
    return pid;
}

TEST (AtomicFile, WritesAndReplacesWholeLeavingNoTemporaryFile)
{
    ScopedTempHome home;
    // The parent folder does not exist yet, so the first write has to create it as well as the
    // file.
    const auto target = home.folder().getChildFile ("deeper").getChildFile ("data.xml");

    ASSERT_TRUE (KWAtomicFile::writeText (target, "first"));
    EXPECT_EQ (target.loadFileAsString(), "first");
    ASSERT_TRUE (KWAtomicFile::writeText (target, "second, longer"));
    EXPECT_EQ (target.loadFileAsString(), "second, longer");
    // Empty text is a valid write: it must leave an existing file of zero bytes, not fail or keep
    // the previous contents.
    ASSERT_TRUE (KWAtomicFile::writeText (target, {}));
    EXPECT_EQ (target.getSize(), 0);
    EXPECT_EQ (namesIn (target.getParentDirectory()), juce::StringArray ({ "data.xml" }));
}

TEST (AtomicFile, FolderInPlaceOfTheTargetFailsWithItsContentsUntouched)
{
    ScopedTempHome home;
    const auto target = home.folder().getChildFile ("state.xml");
    ASSERT_TRUE (target.createDirectory());
    // With a file inside, the test can tell a folder left alone from one that was removed and made
    // again.
    ASSERT_TRUE (target.getChildFile ("kept.txt").replaceWithText ("mine"));

    const auto result = KWAtomicFile::writeText (target, "<a/>");
    EXPECT_FALSE (result);
    EXPECT_TRUE (result.error.contains ("folder"));
    EXPECT_TRUE (target.isDirectory());
    EXPECT_EQ (target.getChildFile ("kept.txt").loadFileAsString(), "mine");
    EXPECT_EQ (namesIn (home.folder()), juce::StringArray ({ "state.xml" }));
}

TEST (AtomicFile, WritePastAFileSizeLimitFailsAndKeepsTheOldFile)
{
    ScopedTempHome home;
    const auto target = home.folder().getChildFile ("data.bin");
    ASSERT_TRUE (target.replaceWithText ("the old contents"));

    // In a child: the limit and the ignored signal belong to that process alone.
    const auto code = ChildProcess::run ([&target]
                                         {
        // The payload of 5000 bytes cannot fit under the limit of 1000, so the write fails on size
        // while the folder itself stays writable.
        ChildProcess::limitFileSize (1000);
        const juce::MemoryBlock big (5000, true);
        const auto result = KWAtomicFile::write (target, big);
        // The exit code tells the outcomes apart: 0 is a failure with a message, 1 a write that
        // wrongly claimed success, 2 a failure without any message.
        return result.ok ? 1 : (result.error.isNotEmpty() ? 0 : 2); });

    EXPECT_EQ (code, 0);
    EXPECT_EQ (target.loadFileAsString(), "the old contents");
    // The failed write must clear up its own temporary file too, not only spare the target.
    EXPECT_EQ (namesIn (home.folder()), juce::StringArray ({ "data.bin" }));
}

TEST (AtomicFile, TemporaryFilesOfEndedProcessesGoAtTheNextWriteIntoTheFolder)
{
    ScopedTempHome home;
    const auto folder = home.folder();
    const auto dead = endedPid();
    // Stops here if no child could be started, since a name built from such an id would not stand
    // for an ended process.
    ASSERT_GT (dead, 0);

    // The name carries the id of the process that made it: for process 4321 this is
    // ".tonewisp-4321-1.tmp". The cleanup judges by that id, so the same pattern with this test's
    // own id must survive.
    const auto leftover = ".tonewisp-" + juce::String ((int) dead) + "-1.tmp";
    const auto live = ".tonewisp-" + juce::String ((int) ::getpid()) + "-999999.tmp";
    for (const auto& name : { leftover, live, juce::String (".tonewisp-notapid.tmp"), juce::String ("user.tmp") })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));

    EXPECT_TRUE (KWAtomicFile::isTemporaryName (leftover));
    EXPECT_FALSE (KWAtomicFile::isTemporaryName ("user.tmp"));

    ASSERT_TRUE (KWAtomicFile::writeText (folder.getChildFile ("presets.xml"), "<Presets/>"));
    // Only the ended process's file is gone. The live process's file, the name whose middle part
    // is no process id, and the user's own ".tmp" file all stay.
    juce::StringArray expected;
    expected.add (".tonewisp-notapid.tmp");
    expected.add (live);
    expected.add ("presets.xml");
    expected.add ("user.tmp");
    expected.sort (false);
    EXPECT_EQ (namesIn (folder), expected);
}

TEST (AtomicFile, ReadTellsAbsentFromUnreadable)
{
    ScopedTempHome home;
    const auto file = home.folder().getChildFile ("f.xml");
    // Shared by the reads below on purpose: it still holds "abc" when the folder is read, so the
    // size check shows that a failed read empties it.
    juce::MemoryBlock bytes;

    EXPECT_EQ (KWAtomicFile::read (file, bytes), KWAtomicFile::ReadStatus::absent);

    ASSERT_TRUE (file.replaceWithText ("abc"));
    EXPECT_EQ (KWAtomicFile::read (file, bytes), KWAtomicFile::ReadStatus::read);
    EXPECT_EQ (bytes.toString(), "abc");

    ASSERT_TRUE (file.deleteFile());
    // The same name now exists but is a folder, which must be reported as unreadable and not as
    // absent.
    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (KWAtomicFile::read (file, bytes), KWAtomicFile::ReadStatus::unreadable);
    EXPECT_EQ (bytes.getSize(), 0u);

    // "other" does not exist, so without the override it would read as absent. Getting unreadable
    // proves that the override answers instead of the disk.
    KWAtomicFile::setReadOverrideForTesting ([] (const juce::File&, juce::MemoryBlock&)
                                             { return KWAtomicFile::ReadStatus::unreadable; });
    EXPECT_EQ (KWAtomicFile::read (home.folder().getChildFile ("other"), bytes), KWAtomicFile::ReadStatus::unreadable);
    // Must be reset before the test ends, or later reads in this process would still get the
    // override's answer. The read that follows confirms that the disk is consulted again.
    KWAtomicFile::setReadOverrideForTesting (nullptr);
    EXPECT_EQ (KWAtomicFile::read (home.folder().getChildFile ("other"), bytes), KWAtomicFile::ReadStatus::absent);
}

// A fifo or a device at a name is never waited on, read or replaced: reading it is a failure that
// says why, at once, and writing leaves it as it is. A link to a regular file reads as the file.
TEST (AtomicFile, AFifoOrADeviceIsNeitherWaitedOnNorReadNorReplaced)
{
    ScopedTempHome home;
    const auto fifo = home.folder().getChildFile ("fifo");
    const auto device = home.folder().getChildFile ("zeros");
    const auto regular = home.folder().getChildFile ("regular");
    const auto link = home.folder().getChildFile ("link");
    // Nothing has the fifo open for writing, so a plain blocking open for reading would hang the
    // test instead of failing it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    // Reading /dev/zero never reaches an end, so a read that accepted it would not finish. It is
    // planted as a link, which needs no right to create device nodes.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));
    ASSERT_TRUE (KWAtomicFile::writeText (regular, "bytes"));
    ASSERT_TRUE (regular.createSymbolicLink (link, true));

    for (const auto& planted : { fifo, device })
    {
        SCOPED_TRACE (planted.getFileName());
        juce::MemoryBlock bytes;
        juce::String reason;
        EXPECT_EQ (KWAtomicFile::read (planted, bytes, &reason), KWAtomicFile::ReadStatus::unreadable);
        EXPECT_EQ (reason, "not a regular file");
        EXPECT_TRUE (bytes.isEmpty());

        const auto written = KWAtomicFile::writeText (planted, "over it");
        EXPECT_FALSE (written);
        EXPECT_TRUE (written.error.contains ("not a regular file")) << written.error;
    }

    struct stat info;
    // lstat looks at the name itself and does not open it, so this check cannot block on the fifo.
    ASSERT_EQ (::lstat (fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode)) << "left as it was";
    EXPECT_TRUE (device.isSymbolicLink()) << "left as it was";

    juce::MemoryBlock bytes;
    EXPECT_EQ (KWAtomicFile::read (link, bytes), KWAtomicFile::ReadStatus::read);
    EXPECT_EQ (bytes.toString(), "bytes");
}

// A link at the name: where links are refused, neither it nor the file it names is touched by a
// write or opened by a read; where they may stand for their files, only a link to a regular file
// does (it is replaced through the link), and nothing is created where a dangling link points.
TEST (AtomicFile, NothingIsWrittenThroughALinkButToARegularFileWhereLinksMayStand)
{
    struct Case
    {
        const char* name;
        // False leaves the link's target uncreated, which makes the link dangling.
        bool toUserFile;
        KWAtomicFile::Links links;
        bool written;
    };
    const Case cases[] = {
        { "refused, to a user's file", true, KWAtomicFile::Links::refuse, false },
        { "refused, dangling", false, KWAtomicFile::Links::refuse, false },
        { "followed, dangling", false, KWAtomicFile::Links::followToRegularFile, false },
        { "followed, to a user's file", true, KWAtomicFile::Links::followToRegularFile, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTempHome home;
        const auto outside = home.folder().getChildFile ("outside");
        const auto ours = home.folder().getChildFile ("ours");
        ASSERT_TRUE (outside.createDirectory() && ours.createDirectory());
        const auto userFile = outside.getChildFile ("notes.txt");
        if (c.toUserFile)
        {
            ASSERT_TRUE (userFile.replaceWithText ("the user's"));
        }
        const auto link = ours.getChildFile ("copy.bak");
        ASSERT_TRUE (userFile.createSymbolicLink (link, false));

        // Zeroed because stat fails for a dangling link's target. Both inode numbers then stay 0
        // and the later comparison holds without a special case.
        struct stat before
        {
        };
        ::stat (userFile.getFullPathName().toRawUTF8(), &before);
        const auto written = KWAtomicFile::write (link, "ours", 4, {}, c.links);
        EXPECT_EQ ((bool) written, c.written) << written.error;
        EXPECT_TRUE (link.isSymbolicLink()) << "the link stays";
        // The link is the only entry, so no temporary file was left beside it, whether the write
        // went through or was refused.
        EXPECT_EQ (namesIn (ours), juce::StringArray ({ "copy.bak" }));

        if (c.written)
        {
            EXPECT_EQ (userFile.loadFileAsString(), "ours");
        }
        else
        {
            EXPECT_TRUE (written.error.contains ("link")) << written.error;
            // For a dangling link the folder must still be empty: the write may not create the
            // file that the link points to.
            EXPECT_EQ (namesIn (outside), c.toUserFile ? juce::StringArray ({ "notes.txt" }) : juce::StringArray());
            struct stat after
            {
            };
            ::stat (userFile.getFullPathName().toRawUTF8(), &after);
            // An unchanged inode shows that the file was not swapped for a new one, which equal
            // contents alone would not reveal.
            EXPECT_EQ (after.st_ino, before.st_ino);
            EXPECT_EQ (userFile.existsAsFile() ? userFile.loadFileAsString() : juce::String(), c.toUserFile ? "the user's" : "");
        }

        juce::MemoryBlock bytes;
        juce::String reason;
        const auto read = KWAtomicFile::read (link, bytes, &reason, c.links);

        if (c.links == KWAtomicFile::Links::refuse)
        {
            EXPECT_EQ (read, KWAtomicFile::ReadStatus::unreadable);
            EXPECT_EQ (reason, "a link, not a regular file");
            EXPECT_TRUE (bytes.isEmpty());
        }
        else
        {
            // A dangling link that may be followed counts as absent, while the same link under
            // refuse is unreadable, because there the link itself is the obstacle.
            EXPECT_EQ (read, c.toUserFile ? KWAtomicFile::ReadStatus::read : KWAtomicFile::ReadStatus::absent);
        }
    }
}

TEST (AtomicFile, FoldersCreatedByProcessesAtOnceAreThereForEveryOne)
{
    // Instances starting for the first time all create the same folders: each must find them
    // made, whoever made each level.
    ScopedTempHome home;
    constexpr int processes = 8;

    for (int round = 0; round < 20; ++round)
    {
        // None of these levels exists when a round begins, so the children compete for every one
        // of them, and each round has a fresh path to compete for.
        const auto folder = home.folder().getChildFile ("round " + juce::String (round)).getChildFile ("Kestrelwave").getChildFile ("Tonewisp").getChildFile ("deeper");
        // Serves as a starting gate. The children block reading an empty pipe and are released
        // together by end of file, which comes once every copy of the write end is closed. That is
        // why each child first closes the copy it inherited; otherwise it would keep itself
        // waiting.
        int gate[2];
        ASSERT_EQ (::pipe (gate), 0);

        std::vector<pid_t> children;
        for (int i = 0; i < processes; ++i)
            children.push_back (ChildProcess::start ([&]
                                                     {
                ::close (gate[1]);
                char byte;
                // Every child leaves this read at once, when the test closes the gate.
                (void) ::read (gate[0], &byte, 1);
                // Checks the folder as well as the result, so a child that lost the race but
                // reported success too early also exits with 1.
                return KWAtomicFile::createFolder (folder) && folder.isDirectory() ? 0 : 1; }));

        ::close (gate[0]);
        ::close (gate[1]);

        for (const auto pid : children)
            EXPECT_EQ (ChildProcess::wait (pid), 0) << "round " << round;
    }
}

TEST (AtomicFile, AFolderThatCannotBeCreatedIsAFailureNamingIt)
{
    ScopedTempHome home;
    const auto inTheWay = home.folder().getChildFile ("Kestrelwave");
    ASSERT_TRUE (inTheWay.replaceWithText ("a file, not a folder"));

    const auto created = KWAtomicFile::createFolder (inTheWay.getChildFile ("Tonewisp"));
    EXPECT_FALSE (created);
    // The message must name the level that is blocked, in quotes, and not the deeper folder that
    // was asked for.
    EXPECT_TRUE (created.error.contains ("\"" + inTheWay.getFullPathName() + "\"")) << created.error;
    EXPECT_TRUE (inTheWay.existsAsFile());
    EXPECT_EQ (inTheWay.loadFileAsString(), "a file, not a folder");
}

// A caller that names the file itself takes the reason as it is, never cut out of the message:
// a path may hold ": " too.
TEST (AtomicFile, AFailureGivesTheSystemsReasonApartFromItsMessage)
{
    ScopedTempHome home;
    // Both the blocked folder and the one below it hold ": ", so cutting the message at that
    // separator would split a path and give the wrong reason.
    const auto inTheWay = home.folder().getChildFile ("a: b");
    ASSERT_TRUE (inTheWay.replaceWithText ("a file, not a folder"));

    const auto written = KWAtomicFile::write (inTheWay.getChildFile ("c: d").getChildFile ("presets.xml"), juce::MemoryBlock (4, true));
    EXPECT_FALSE (written);
    // A regular file stands where a folder is needed, so the system's reason is that of EEXIST,
    // without any path in it.
    EXPECT_EQ (written.reason, juce::String::fromUTF8 (std::strerror (EEXIST)));
    EXPECT_EQ (written.error, "Cannot create the folder \"" + inTheWay.getFullPathName() + "\": " + written.reason);

    const auto link = home.folder().getChildFile ("e: f");
    ASSERT_EQ (::symlink (inTheWay.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto throughLink = KWAtomicFile::write (link, juce::MemoryBlock (4, true), KWAtomicFile::Links::refuse);
    EXPECT_FALSE (throughLink);
    EXPECT_EQ (throughLink.reason, "a link, not a regular file.");
    // The message is built as the quoted path, a colon and then the reason, so the reason must be
    // its exact ending.
    EXPECT_TRUE (throughLink.error.endsWith ("\": " + throughLink.reason)) << throughLink.error;
}

} // namespace KWAtomicFileTests
