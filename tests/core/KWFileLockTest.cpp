#include <optional>

#include <gtest/gtest.h>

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

} // namespace KWFileLockTests
