/*
 * Checks an identity that tells whether two looks at the file system met the same file. It can be
 * taken from an open descriptor or from a path, and the two are compared to learn whether a held
 * file still has its name. A path is judged by what stands at the name itself, so a link counts as
 * its own file, while a descriptor opened through a link belongs to the target. The tests work on
 * real files in a temporary home.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/KWFileIdentity.h"
#include "helpers/ScopedTempHome.h"

namespace KWFileIdentityTests
{
/** An open descriptor of the file, closed when this goes. */
struct Opened
{
    // Opening follows links, and a failed open leaves -1, which the destructor skips; callers
    // check the descriptor before relying on it.
    explicit Opened (const juce::File& file)
        : fd (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC)) {}
    ~Opened()
    {
        if (fd >= 0)
            ::close (fd);
    }

    // One object owns the descriptor and closes it, so an Opened is kept in place and not copied.
    const int fd;
};

// "Is the file at this path still the one I hold open": only while nothing else took its name.
TEST (FileIdentity, TheFileHeldOpenIsAtItsPathUntilItIsReplacedOrRemoved)
{
    // What happens to the name while the file is held open.
    enum class Then
    {
        leftAlone,
        rewrittenInPlace,
        replacedByRename,
        removed,
        removedAndMadeAgain,
        replacedByALinkToIt
    };
    struct Case
    {
        const char* name;
        Then then;
        bool stillThere;
    };
    const Case cases[] = {
        { "left alone", Then::leftAlone, true },
        { "rewritten in place", Then::rewrittenInPlace, true },
        { "replaced by a rename", Then::replacedByRename, false },
        { "removed", Then::removed, false },
        { "removed and made again", Then::removedAndMadeAgain, false },
        { "replaced by a link to it", Then::replacedByALinkToIt, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTempHome home;
        const auto file = home.folder().getChildFile ("held");
        const auto other = home.folder().getChildFile ("other");
        ASSERT_TRUE (file.replaceWithText ("first"));
        // Held from here to the end of the round. An open file keeps its inode even after its last
        // name is gone, so a new file made at the same path cannot be given the same one, and the
        // two stay distinguishable.
        const Opened held (file);
        ASSERT_GE (held.fd, 0);
        const auto before = KWFileIdentity::atPath (file);

        switch (c.then)
        {
            case Then::leftAlone:
                break;
            case Then::rewrittenInPlace:
            {
                // The stream writes into the existing file, so the contents change and the
                // identity does not. replaceWithText would put a new file at the name instead. The
                // braces close the stream before the comparison.
                juce::FileOutputStream out (file);
                ASSERT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && out.writeText ("second", false, false, nullptr));
                break;
            }
            case Then::replacedByRename:
                ASSERT_TRUE (other.replaceWithText ("second"));
                // A rename onto an existing name swaps the file there in one step; the held file
                // loses its name but stays open.
                ASSERT_EQ (std::rename (other.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
                break;
            case Then::removed:
                ASSERT_TRUE (file.deleteFile());
                break;
            case Then::removedAndMadeAgain:
                ASSERT_TRUE (file.deleteFile());
                ASSERT_TRUE (file.replaceWithText ("first"));
                break;
            case Then::replacedByALinkToIt:
                // The held file lives on under the other name, and its old name becomes a link to
                // it. Opening the path would reach the same file, yet the name now holds something
                // else, so the answer is no.
                ASSERT_TRUE (file.moveFileTo (other));
                ASSERT_TRUE (other.createSymbolicLink (file, false));
                break;
        }

        // Taken after the change, to be compared with the identity seen at the path before it and
        // with what is there now.
        const auto ofHeld = KWFileIdentity::ofDescriptor (held.fd);
        const auto now = KWFileIdentity::atPath (file);
        EXPECT_TRUE (ofHeld.exists());
        EXPECT_EQ (ofHeld, before) << "a descriptor holds its file whatever happens at the name";
        EXPECT_EQ (ofHeld.isAt (file), c.stillThere);
        EXPECT_EQ (ofHeld == now, c.stillThere);
        EXPECT_EQ (ofHeld != now, ! c.stillThere);
        EXPECT_EQ (now.exists(), c.then != Then::removed);
    }
}

// What stands at a name is told by the name itself: a link is a file of its own, never the one
// it names.
TEST (FileIdentity, TellsWhatStandsAtANameWithoutFollowingALink)
{
    ScopedTempHome home;
    const auto regular = home.folder().getChildFile ("regular");
    const auto folder = home.folder().getChildFile ("folder");
    const auto fifo = home.folder().getChildFile ("fifo");
    const auto link = home.folder().getChildFile ("link");
    const auto dangling = home.folder().getChildFile ("dangling");
    const auto hardLink = home.folder().getChildFile ("second name");
    ASSERT_TRUE (regular.replaceWithText ("x"));
    ASSERT_TRUE (folder.createDirectory());
    // A plain open of a fifo for reading waits for a writer, so this case also shows that its
    // identity can be told without such an open.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (regular.createSymbolicLink (link, false));
    // The target is not created, so the link exists while what it names does not.
    ASSERT_TRUE (home.folder().getChildFile ("nowhere").createSymbolicLink (dangling, false));
    ASSERT_EQ (::link (regular.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        const char* name;
        juce::File file;
        bool exists, regular, link, folder;
    };
    // At most one of the three kinds is true for each entry; a fifo exists but is none of them.
    // The hard link is a regular file like the first name, since both names lead to one inode.
    const Case cases[] = {
        { "a regular file", regular, true, true, false, false },
        { "a second name of it", hardLink, true, true, false, false },
        { "a folder", folder, true, false, false, true },
        { "a fifo", fifo, true, false, false, false },
        { "a link to a regular file", link, true, false, true, false },
        { "a dangling link", dangling, true, false, true, false },
        { "nothing", home.folder().getChildFile ("missing"), false, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto identity = KWFileIdentity::atPath (c.file);
        EXPECT_EQ (identity.exists(), c.exists);
        EXPECT_EQ (identity.isRegular(), c.regular);
        EXPECT_EQ (identity.isLink(), c.link);
        EXPECT_EQ (identity.isFolder(), c.folder);
        // Whatever stands at a path is at that path, so the answer matches existence; for the
        // missing file it is false.
        EXPECT_EQ (identity.isAt (c.file), c.exists);
    }

    EXPECT_EQ (KWFileIdentity::atPath (hardLink), KWFileIdentity::atPath (regular)) << "one file under two names";
    EXPECT_NE (KWFileIdentity::atPath (link), KWFileIdentity::atPath (regular)) << "a link is not what it names";

    // The open goes through to the regular file, so the descriptor matches that path and not the
    // link's.
    const Opened throughLink (link);
    ASSERT_GE (throughLink.fd, 0);
    EXPECT_TRUE (KWFileIdentity::ofDescriptor (throughLink.fd).isAt (regular));
    EXPECT_FALSE (KWFileIdentity::ofDescriptor (throughLink.fd).isAt (link));
}

// Nothing is the same as nothing, but nothing is never "still at its path".
TEST (FileIdentity, NoneEqualsNoneButIsNeverAtAPath)
{
    ScopedTempHome home;
    const auto missing = home.folder().getChildFile ("missing");
    // A default identity stands for no file, and is the same result as a path with nothing there
    // or the invalid descriptor -1.
    const KWFileIdentity none;

    EXPECT_FALSE (none.exists());
    EXPECT_EQ (none, KWFileIdentity::atPath (missing));
    EXPECT_EQ (none, KWFileIdentity::ofDescriptor (-1));
    // Comparing alone would say yes here, since both sides are none; isAt also demands that a file
    // exists, so a lost file is not taken for one still in place.
    EXPECT_FALSE (none.isAt (missing));
    EXPECT_FALSE (KWFileIdentity::ofDescriptor (-1).isAt (missing));
    EXPECT_NE (none, KWFileIdentity::atPath (home.folder()));
}
} // namespace KWFileIdentityTests
