#include <optional>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/KWFileLock.h"
#include "helpers/ScopedTempHome.h"

namespace KWFileLockTests
{
// A lock file removed (or replaced) while it is held locks nobody out: the next lock takes the
// file now at the path, and the first can tell that its lock is no longer the file there.
TEST (FileLock, ALockWhoseFileWasRemovedOrReplacedIsNoLongerTheLockAtItsPath)
{
    struct Case
    {
        const char* name;
        bool replaced;
    };
    const Case cases[] = { { "removed", false }, { "replaced", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTempHome home;
        const auto file = home.folder().getChildFile ("some.lock");

        const KWFileLock first (file, 0, "test lock");
        ASSERT_TRUE (first.isHeld()) << first.getError();
        EXPECT_TRUE (first.isStillAtPath (file));

        ASSERT_TRUE (file.deleteFile());

        if (c.replaced)
        {
            ASSERT_TRUE (file.replaceWithText (""));
        }

        EXPECT_FALSE (first.isStillAtPath (file));

        const KWFileLock second (file, 0, "test lock");
        EXPECT_TRUE (second.isHeld()) << second.getError();
        EXPECT_TRUE (second.isStillAtPath (file));

        const KWFileLock third (file, 0, "test lock");
        EXPECT_EQ (third.getStatus(), KWFileLock::Status::busy);
    }
}

// Whatever else stands at the lock's name is no lock: taking it fails and says why, at once, and
// neither the name nor what a link there names is touched.
TEST (FileLock, ALinkFolderOrFifoAtTheLocksNameIsAFailureLeftAsItWas)
{
    struct Case
    {
        const char* name;
        const char* says;
    };
    const Case cases[] = {
        { "a link to a regular file", "cannot open the test lock" },
        { "a dangling link", "cannot open the test lock" },
        { "a folder", "Is a directory" },
        { "a fifo", "not a file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTempHome home;
        const auto file = home.folder().getChildFile ("some.lock");
        const auto elsewhere = home.folder().getChildFile ("elsewhere");
        const juce::String name (c.name);

        if (name == "a link to a regular file")
        {
            ASSERT_TRUE (elsewhere.replaceWithText ("the user's"));
        }
        if (name.contains ("link"))
        {
            ASSERT_TRUE (elsewhere.createSymbolicLink (file, false));
        }
        else if (name == "a folder")
        {
            ASSERT_TRUE (file.createDirectory());
        }
        else
        {
            ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
        }

        struct stat before;
        ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &before), 0);

        const KWFileLock lock (file, 0, "test lock");
        EXPECT_EQ (lock.getStatus(), KWFileLock::Status::failed);
        EXPECT_EQ (lock.getDescriptor(), -1);
        EXPECT_TRUE (lock.getError().contains (c.says) && lock.getError().contains (file.getFullPathName())) << lock.getError();
        EXPECT_TRUE (lock.getReason().isNotEmpty() && lock.getError().endsWith ("\": " + lock.getReason())) << lock.getReason();
        EXPECT_FALSE (lock.isStillAtPath (file));

        struct stat after;
        ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &after), 0);
        EXPECT_EQ (after.st_ino, before.st_ino) << "left as it was";
        EXPECT_EQ (elsewhere.existsAsFile(), name == "a link to a regular file") << "nothing made where a link points";
    }
}
} // namespace KWFileLockTests
