#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/KWAtomicFile.h"
#include "helpers/ChildProcess.h"
#include "helpers/ScopedTempHome.h"

namespace KWAtomicFileTests
{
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
    ChildProcess::wait (pid);
    return pid;
}

TEST (AtomicFile, WritesAndReplacesWholeLeavingNoTemporaryFile)
{
    ScopedTempHome home;
    const auto target = home.folder().getChildFile ("deeper").getChildFile ("data.xml");

    ASSERT_TRUE (KWAtomicFile::writeText (target, "first"));
    EXPECT_EQ (target.loadFileAsString(), "first");
    ASSERT_TRUE (KWAtomicFile::writeText (target, "second, longer"));
    EXPECT_EQ (target.loadFileAsString(), "second, longer");
    ASSERT_TRUE (KWAtomicFile::writeText (target, {}));
    EXPECT_EQ (target.getSize(), 0);
    EXPECT_EQ (namesIn (target.getParentDirectory()), juce::StringArray ({ "data.xml" }));
}

TEST (AtomicFile, FolderInPlaceOfTheTargetFailsWithItsContentsUntouched)
{
    ScopedTempHome home;
    const auto target = home.folder().getChildFile ("state.xml");
    ASSERT_TRUE (target.createDirectory());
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
        ChildProcess::limitFileSize (1000);
        const juce::MemoryBlock big (5000, true);
        const auto result = KWAtomicFile::write (target, big);
        return result.ok ? 1 : (result.error.isNotEmpty() ? 0 : 2); });

    EXPECT_EQ (code, 0);
    EXPECT_EQ (target.loadFileAsString(), "the old contents");
    EXPECT_EQ (namesIn (home.folder()), juce::StringArray ({ "data.bin" }));
}

TEST (AtomicFile, TemporaryFilesOfEndedProcessesGoAtTheNextWriteIntoTheFolder)
{
    ScopedTempHome home;
    const auto folder = home.folder();
    const auto dead = endedPid();
    ASSERT_GT (dead, 0);

    const auto leftover = ".tonewisp-" + juce::String ((int) dead) + "-1.tmp";
    const auto live = ".tonewisp-" + juce::String ((int) ::getpid()) + "-999999.tmp";
    for (const auto& name : { leftover, live, juce::String (".tonewisp-notapid.tmp"), juce::String ("user.tmp") })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));

    EXPECT_TRUE (KWAtomicFile::isTemporaryName (leftover));
    EXPECT_FALSE (KWAtomicFile::isTemporaryName ("user.tmp"));

    ASSERT_TRUE (KWAtomicFile::writeText (folder.getChildFile ("presets.xml"), "<Presets/>"));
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
    juce::MemoryBlock bytes;

    EXPECT_EQ (KWAtomicFile::read (file, bytes), KWAtomicFile::ReadStatus::absent);

    ASSERT_TRUE (file.replaceWithText ("abc"));
    EXPECT_EQ (KWAtomicFile::read (file, bytes), KWAtomicFile::ReadStatus::read);
    EXPECT_EQ (bytes.toString(), "abc");

    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (KWAtomicFile::read (file, bytes), KWAtomicFile::ReadStatus::unreadable);
    EXPECT_EQ (bytes.getSize(), 0u);

    KWAtomicFile::setReadOverrideForTesting ([] (const juce::File&, juce::MemoryBlock&)
                                             { return KWAtomicFile::ReadStatus::unreadable; });
    EXPECT_EQ (KWAtomicFile::read (home.folder().getChildFile ("other"), bytes), KWAtomicFile::ReadStatus::unreadable);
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
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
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

        struct stat before
        {
        };
        ::stat (userFile.getFullPathName().toRawUTF8(), &before);
        const auto written = KWAtomicFile::write (link, "ours", 4, {}, c.links);
        EXPECT_EQ ((bool) written, c.written) << written.error;
        EXPECT_TRUE (link.isSymbolicLink()) << "the link stays";
        EXPECT_EQ (namesIn (ours), juce::StringArray ({ "copy.bak" }));

        if (c.written)
        {
            EXPECT_EQ (userFile.loadFileAsString(), "ours");
        }
        else
        {
            EXPECT_TRUE (written.error.contains ("link")) << written.error;
            EXPECT_EQ (namesIn (outside), c.toUserFile ? juce::StringArray ({ "notes.txt" }) : juce::StringArray());
            struct stat after
            {
            };
            ::stat (userFile.getFullPathName().toRawUTF8(), &after);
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
        const auto folder = home.folder().getChildFile ("round " + juce::String (round)).getChildFile ("Kestrelwave").getChildFile ("Tonewisp").getChildFile ("deeper");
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
    EXPECT_TRUE (created.error.contains ("\"" + inTheWay.getFullPathName() + "\"")) << created.error;
    EXPECT_TRUE (inTheWay.existsAsFile());
    EXPECT_EQ (inTheWay.loadFileAsString(), "a file, not a folder");
}

// A caller that names the file itself takes the reason as it is, never cut out of the message:
// a path may hold ": " too.
TEST (AtomicFile, AFailureGivesTheSystemsReasonApartFromItsMessage)
{
    ScopedTempHome home;
    const auto inTheWay = home.folder().getChildFile ("a: b");
    ASSERT_TRUE (inTheWay.replaceWithText ("a file, not a folder"));

    const auto written = KWAtomicFile::write (inTheWay.getChildFile ("c: d").getChildFile ("presets.xml"), juce::MemoryBlock (4, true));
    EXPECT_FALSE (written);
    EXPECT_EQ (written.reason, juce::String::fromUTF8 (std::strerror (EEXIST)));
    EXPECT_EQ (written.error, "Cannot create the folder \"" + inTheWay.getFullPathName() + "\": " + written.reason);

    const auto link = home.folder().getChildFile ("e: f");
    ASSERT_EQ (::symlink (inTheWay.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto throughLink = KWAtomicFile::write (link, juce::MemoryBlock (4, true), KWAtomicFile::Links::refuse);
    EXPECT_FALSE (throughLink);
    EXPECT_EQ (throughLink.reason, "a link, not a regular file.");
    EXPECT_TRUE (throughLink.error.endsWith ("\": " + throughLink.reason)) << throughLink.error;
}

/** What happens at the target after a write has put its bytes beside it, before it replaces it. */
enum class Meanwhile
{
    nothing,
    anotherWrite,
    removal,
    aFifo
};

/** Makes it happen in the writes that follow, counting them in calls; theirInode names the file
    another write put there.
*/
void plan (Meanwhile meanwhile, const juce::File& target, ino_t& theirInode, int& calls)
{
    KWAtomicFile::setBeforeReplaceForTesting ([=, &theirInode, &calls] (const juce::File&)
                                              {
        ++calls;

        if (meanwhile == Meanwhile::anotherWrite)
        {
            const auto theirs = target.getSiblingFile ("theirs");
            theirs.replaceWithText ("theirs");
            struct stat info;
            theirInode = ::stat (theirs.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
            std::rename (theirs.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8());
        }
        else if (meanwhile != Meanwhile::nothing)
        {
            target.deleteFile();

            if (meanwhile == Meanwhile::aFifo)
                ::mkfifo (target.getFullPathName().toRawUTF8(), 0644);
        } });
}

/** Keeps the new file only when what it displaced holds what was read (nullptr: nothing was);
    every file it is asked about is noted.
*/
KWAtomicFile::MayKeep sameAsRead (const char* read, std::vector<juce::File>& judged)
{
    return [read, &judged] (const juce::File& displaced)
    {
        judged.push_back (displaced);
        juce::MemoryBlock bytes;
        const auto status = displaced == juce::File() ? KWAtomicFile::ReadStatus::absent : KWAtomicFile::read (displaced, bytes, nullptr, KWAtomicFile::Links::refuse);
        const auto same = read == nullptr ? status == KWAtomicFile::ReadStatus::absent : (status == KWAtomicFile::ReadStatus::read && bytes.toString() == read);
        return same ? juce::String() : juce::String ("changed meanwhile");
    };
}

// Another writer's file that took the target's name between this writer's look and its
// replacement: exchanged in, the file displaced is the one judged, and put back whole when it is
// not what this writer read. Where exchanges are refused, the target is judged where it stands.
TEST (AtomicFile, AnExchangingWriteJudgesTheFileItDisplacedAndPutsItBackWhenItDiffers)
{
    enum class Judged
    {
        none,
        atATemporaryName,
        atTheTarget
    };
    struct Case
    {
        const char* name;
        bool exchangeRefused;
        const char* read;
        Meanwhile meanwhile;
        Judged judged;
        const char* error;
        /** The target's contents at the end, or "(fifo)", "(absent)". */
        const char* after;
    };
    const Case cases[] = {
        { "exchanged, the file read", false, "old", Meanwhile::nothing, Judged::atATemporaryName, nullptr, "new" },
        { "exchanged, another's file", false, "old", Meanwhile::anotherWrite, Judged::atATemporaryName, "changed meanwhile", "theirs" },
        { "exchanged, a fifo", false, "old", Meanwhile::aFifo, Judged::none, "not a regular file", "(fifo)" },
        { "exchanged, removed", false, "old", Meanwhile::removal, Judged::none, "changed meanwhile", "(absent)" },
        { "absent, still absent", false, nullptr, Meanwhile::nothing, Judged::none, nullptr, "new" },
        { "absent, another's file", false, nullptr, Meanwhile::anotherWrite, Judged::atATemporaryName, "changed meanwhile", "theirs" },
        { "refused, the file read", true, "old", Meanwhile::nothing, Judged::atTheTarget, nullptr, "new" },
        { "refused, another's file", true, "old", Meanwhile::anotherWrite, Judged::atTheTarget, "changed meanwhile", "theirs" },
        { "refused, absent", true, nullptr, Meanwhile::nothing, Judged::none, nullptr, "new" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTempHome home;
        const auto target = home.folder().getChildFile ("presets.xml");

        if (c.read != nullptr)
        {
            ASSERT_TRUE (target.replaceWithText (c.read));
        }

        ino_t theirInode = 0;
        int calls = 0;
        std::vector<juce::File> judged;
        plan (c.meanwhile, target, theirInode, calls);
        KWAtomicFile::setExchangeRefusedForTesting (c.exchangeRefused);
        const auto written = KWAtomicFile::writeExchanging (target, "new", 3, sameAsRead (c.read, judged));
        KWAtomicFile::setBeforeReplaceForTesting (nullptr);
        KWAtomicFile::setExchangeRefusedForTesting (false);

        EXPECT_EQ (calls, 1);
        EXPECT_EQ ((bool) written, c.error == nullptr) << written.error;
        EXPECT_TRUE (written.error.contains (c.error != nullptr ? c.error : "")) << written.error;

        const auto judgedAt = judged.empty() || judged.back() == juce::File() ? Judged::none : (judged.back() == target ? Judged::atTheTarget : Judged::atATemporaryName);
        EXPECT_EQ (judgedAt, c.judged);
        EXPECT_LE (judged.size(), 1u);
        if (c.judged == Judged::atATemporaryName)
        {
            EXPECT_TRUE (KWAtomicFile::isTemporaryName (judged.back().getFileName())) << judged.back().getFileName();
        }

        struct stat info
        {
        };
        const auto there = ::lstat (target.getFullPathName().toRawUTF8(), &info) == 0;
        const juce::String after (c.after);
        EXPECT_EQ (there, after != "(absent)");
        EXPECT_EQ (S_ISFIFO (info.st_mode), after == "(fifo)") << "put back as it was";
        if (there && after != "(fifo)")
        {
            EXPECT_EQ (target.loadFileAsString(), after);
        }
        if (c.meanwhile == Meanwhile::anotherWrite)
        {
            EXPECT_EQ (info.st_ino, theirInode) << "the other's very file";
        }

        EXPECT_EQ (namesIn (home.folder()), there ? juce::StringArray ({ "presets.xml" }) : juce::StringArray());
    }
}
} // namespace KWAtomicFileTests
