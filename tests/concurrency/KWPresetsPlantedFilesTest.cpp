// Instances in processes of their own on one HOME, while a file planted among the presets' own
// names is a link, a journal of nothing but frame headers, or a held journal whose name records
// the largest number there is. Each drill drives whole instances through their presets manager,
// looks only at what they answer and at the files on disk, and prints one line of what it showed.

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/KWFileBackup.h"
#include "helpers/PresetsDrills.h"
#include "helpers/PresetsInstance.h"
#include "helpers/PresetsOnDisk.h"
#include "helpers/ScopedTempHome.h"
#include "processor/KWProcessor.h"
#include "processor/presets/KWPresetsChanges.h"
#include "processor/presets/KWPresetsFile.h"
#include "processor/presets/KWPresetsJournalCodec.h"

namespace KWPresetsPlantedFilesTests
{
using PresetsDrills::presetsFile;
using PresetsDrills::stateBody;
using PresetsDrills::waitFor;

/** An instance that does not answer within this has hung. */
constexpr int hangMs = 15000;
/** How long an instance may take to start, however its folder was planted. */
constexpr double startBoundMs = 1000.0;

/** The names in a folder, links included (never followed). */
std::set<juce::String> namesIn (const juce::File& folder)
{
    std::set<juce::String> names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        names.insert (entry.getFile().getFileName());

    return names;
}

struct Identity
{
    bool exists = false;
    ino_t inode = 0;
    juce::MemoryBlock bytes;

    static Identity of (const juce::File& file)
    {
        Identity identity;
        struct stat info;

        if (::lstat (file.getFullPathName().toRawUTF8(), &info) == 0)
        {
            identity.exists = true;
            identity.inode = info.st_ino;
            file.loadFileAsData (identity.bytes);
        }

        return identity;
    }

    bool operator== (const Identity& other) const
    {
        // Two empty blocks are equal without JUCE's compare, which hands memcmp their null data.
        const auto sameBytes = bytes.getSize() == other.bytes.getSize() && (bytes.isEmpty() || bytes == other.bytes);
        return exists == other.exists && inode == other.inode && sameBytes;
    }
};

bool isLink (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

/** A later instance lists every one of the sessions. */
bool laterInstanceLists (const juce::File& home, const std::multiset<juce::String>& names, int& hung)
{
    PresetsInstance later (TONEWISP_PRESETS_WRITER, "later", home, hangMs);
    bool all = later.isRunning();

    for (const auto& name : names)
        all = all && later.lists (name, hangMs);

    hung += later.hasHung() ? 1 : 0;
    return all;
}

/** The sessions of expected that the file does not hold. */
int lostFrom (const std::multiset<juce::String>& expected)
{
    const auto found = PresetsOnDisk::read (presetsFile()).sessions;
    int lost = 0;

    for (const auto& name : std::set<juce::String> (expected.begin(), expected.end()))
        lost += juce::jmax (0, (int) expected.count (name) - (int) found.count (name));

    return lost;
}

//==================================================================================================
struct Link
{
    const char* name;
    /** The name among the presets' own that the link takes. */
    const char* at;
    /** The link names a user's file outside the folder; else nothing (it dangles). */
    bool toUserFile;
    /** The presets file is damaged, so that the next merge keeps a copy of it aside. */
    bool damagedPresetsFile;
};

void PrintTo (const Link& param, std::ostream* out)
{
    *out << param.name;
}

class PresetsLinkPlanted : public ::testing::TestWithParam<Link>
{
};

// A link at one of the presets' own names, to a user's file outside the folder or to nothing
// there: an instance starts and saves, the save reaches the file and a later instance, and the
// file outside keeps its bytes and its inode (or stays absent); nothing appears outside.
TEST_P (PresetsLinkPlanted, NothingOutsideTheFolderIsTouched)
{
    const auto& link = GetParam();
    ScopedTempHome home;
    ASSERT_TRUE (PresetsOnDisk::seed (presetsFile(), { "kept" }, *stateBody(), {}));
    std::multiset<juce::String> expected { "kept" };

    if (link.damagedPresetsFile)
    {
        const auto whole = presetsFile().loadFileAsString();
        ASSERT_TRUE (presetsFile().replaceWithText (whole.substring (0, whole.length() / 2)));
        expected.clear();
    }

    const auto outside = home.folder().getChildFile ("Documents");
    ASSERT_TRUE (outside.createDirectory());
    const auto userFile = outside.getChildFile (link.toUserFile ? "notes.txt" : "gone.txt");
    if (link.toUserFile)
    {
        ASSERT_TRUE (userFile.replaceWithText ("the user's own notes\n"));
    }

    const auto planted = presetsFile().getSiblingFile (link.at);
    ASSERT_TRUE (userFile.createSymbolicLink (planted, false));
    const auto before = Identity::of (userFile);
    const auto namesBefore = namesIn (outside);

    int hung = 0;
    double startMs = -1.0;
    juce::String line;

    {
        PresetsInstance a (TONEWISP_PRESETS_WRITER, "a", home.folder(), hangMs);
        startMs = a.startMs();
        if (a.change ("session a 1", hangMs) >= 0.0)
            expected.insert ("a 1");

        waitFor ([&]
                 { return lostFrom (expected) == 0 || ! a.isRunning(); },
                 10000);
        line = a.status (hangMs);
        hung += a.hasHung() ? 1 : 0;
        a.end (hangMs);
    }

    const auto lost = lostFrom (expected);
    const auto listed = laterInstanceLists (home.folder(), expected, hung);
    const auto after = Identity::of (userFile);
    const auto namesAfter = namesIn (outside);
    const auto touched = ! (before == after);
    const auto appeared = (int) namesAfter.size() - (int) namesBefore.size();

    std::printf ("[ drill    ] link %s: start %.1f ms, lost %d, hung %d, file outside touched %s (%s), names appeared outside %d, link left %s, line \"%s\"\n",
                 link.name,
                 startMs,
                 lost,
                 hung,
                 touched ? "yes" : "no",
                 after.exists ? (juce::String ((int) after.bytes.getSize()) + " bytes").toRawUTF8() : "absent",
                 appeared,
                 isLink (planted) ? "yes" : "no",
                 line.toRawUTF8());
    std::fflush (stdout);

    if (link.damagedPresetsFile)
    {
        EXPECT_FALSE (KWFileBackup::findBackups (presetsFile()).isEmpty()) << "the damaged file is kept aside in the folder";
    }

    EXPECT_FALSE (touched) << "the file outside keeps its bytes and its inode";
    EXPECT_EQ (namesAfter, namesBefore) << "nothing appears outside the folder";
    EXPECT_TRUE (isLink (planted)) << "the link itself is left as it is";
    EXPECT_EQ (hung, 0);
    EXPECT_EQ (lost, 0);
    EXPECT_TRUE (listed) << "a later instance lists every change";
}

INSTANTIATE_TEST_SUITE_P (Names,
                          PresetsLinkPlanted,
                          ::testing::Values (Link { "at a held journal's name, to a user's file", "presets.xml.planted.above0.held", true, false },
                                             Link { "at a held journal's name, dangling", "presets.xml.planted.above0.held", false, false },
                                             Link { "at the backup's name, dangling, the presets file damaged", "presets.xml.bak", false, true },
                                             Link { "at the backup's name, to a user's file, the presets file damaged", "presets.xml.bak", true, true },
                                             Link { "at a claimed journal's name, to a user's file", "presets.xml.planted.1-1.claimed", true, false }),
                          [] (const ::testing::TestParamInfo<Link>& link)
                          {
                              const auto name = juce::String (link.param.at).contains ("held") ? "HeldJournal" : (juce::String (link.param.at).contains ("claimed") ? "ClaimedJournal" : "Backup");
                              return std::string (name) + (link.param.toUserFile ? "ToUserFile" : "Dangling");
                          });

//==================================================================================================
struct Journal
{
    const char* name;
    /** The bytes planted as a journal, 1 MB of them. */
    juce::MemoryBlock (*bytes)();
    /** They are damage, to be kept aside whole. */
    bool damage;
    /** How long each start may take. Damage costs only its scan; a megabyte of whole entries is
        also parsed, which the sanitizer builds do many times slower (a merge that compared each
        entry with every other took over 80 s).
    */
    double startBoundMs;
};

void PrintTo (const Journal& param, std::ostream* out)
{
    *out << param.name;
}

class PresetsJournalPlanted : public ::testing::TestWithParam<Journal>
{
};

// A journal of 1 MB planted to cost many passes: "TWJ1 " over and over with no line end, or whole
// entries that all carry one number. Two instances started at once both start within a second,
// the first one's save reaches the file, and damage is kept aside whole.
TEST_P (PresetsJournalPlanted, BothInstancesStartWithinASecond)
{
    const auto& journal = GetParam();
    ScopedTempHome home;
    ASSERT_TRUE (PresetsOnDisk::seed (presetsFile(), { "kept" }, *stateBody(), {}));
    const auto planted = presetsFile().getSiblingFile ("presets.xml.planted.journal");
    const auto bytes = journal.bytes();
    ASSERT_TRUE (planted.replaceWithData (bytes.getData(), bytes.getSize()));

    // Started together: the second loads while the first merges.
    std::unique_ptr<PresetsInstance> a, b;
    std::thread second ([&]
                        { b = std::make_unique<PresetsInstance> (TONEWISP_PRESETS_WRITER, "b", home.folder(), 240000); });
    a = std::make_unique<PresetsInstance> (TONEWISP_PRESETS_WRITER, "a", home.folder(), 240000);
    second.join();

    const std::multiset<juce::String> expected { "kept", "a 1" };
    const auto saved = a->change ("session a 1", hangMs) >= 0.0;
    const auto arrived = waitFor ([&]
                                  { return lostFrom (expected) == 0; },
                                  10000);
    int hung = (a->hasHung() ? 1 : 0) + (b->hasHung() ? 1 : 0);
    const double starts[] = { a->startMs(), b->startMs() };
    a.reset();
    b.reset();

    const auto listed = laterInstanceLists (home.folder(), expected, hung);

    // Kept under the name of the journal as it was claimed.
    bool keptWhole = false;
    for (const auto& entry : juce::RangedDirectoryIterator (presetsFile().getParentDirectory(), false, "presets.xml.planted.*.bak"))
    {
        juce::MemoryBlock kept;
        keptWhole = keptWhole || (entry.getFile().loadFileAsData (kept) && kept == bytes);
    }

    std::printf ("[ drill    ] journal of 1 MB of %s: starts %.1f and %.1f ms, lost %d, hung %d, kept aside whole %s\n",
                 journal.name,
                 starts[0],
                 starts[1],
                 lostFrom (expected),
                 hung,
                 keptWhole ? "yes" : "no");
    std::fflush (stdout);

    for (const auto start : starts)
    {
        EXPECT_GE (start, 0.0);
        EXPECT_LT (start, journal.startBoundMs);
    }

    EXPECT_TRUE (saved);
    EXPECT_TRUE (arrived);
    EXPECT_EQ (hung, 0);
    EXPECT_EQ (keptWhole, journal.damage) << "planted damage is kept aside whole";
    EXPECT_TRUE (listed) << "a later instance lists every change";
}

INSTANTIATE_TEST_SUITE_P (Bytes,
                          PresetsJournalPlanted,
                          ::testing::Values (Journal { "frame headers", []
                                                       {
                                                           juce::MemoryBlock headers;
                                                           while (headers.getSize() < (size_t) 1 << 20)
                                                               headers.append ("TWJ1 ", 5);
                                                           return headers;
                                                       },
                                                       true,
                                                       startBoundMs },
                                             Journal { "entries of one number", []
                                                       {
                                                           juce::MemoryBlock entries;
                                                           const auto body = std::make_shared<juce::XmlElement> ("SessionPreset");
                                                           for (int i = 0; entries.getSize() < (size_t) 1 << 20; ++i)
                                                           {
                                                               auto entry = KWPresetsChanges::entry (KWPresetsChanges::Operation::add, KWSessionPreset { "planted " + juce::String (i), body });
                                                               entry.number = 7;
                                                               const auto frame = KWPresetsJournalCodec::encode (entry);
                                                               entries.append (frame.getData(), frame.getSize());
                                                           }
                                                           return entries;
                                                       },
                                                       false,
                                                       10 * startBoundMs }),
                          [] (const ::testing::TestParamInfo<Journal>& journal)
                          { return std::string (journal.param.damage ? "FrameHeaders" : "EntriesOfOneNumber"); });

//==================================================================================================
// A held journal whose name records the largest number an int64 holds, with one change in it:
// an instance starts, saves, and the save reaches the file and a later instance's list; the
// numbers given stay far from the top.
TEST (PresetsHeldJournalAtTheTopOfTheNumbers, ASaveReachesTheFileAndALaterInstance)
{
    ScopedTempHome home;
    ASSERT_TRUE (PresetsOnDisk::seed (presetsFile(), { "kept" }, *stateBody(), {}));

    auto held = KWPresetsChanges::entry (KWPresetsChanges::Operation::add, KWSessionPreset { "held 1", std::shared_ptr<juce::XmlElement> (stateBody()) });
    // Waiting for a number, as a change journaled while the counter was busy.
    const auto heldFile = presetsFile().getSiblingFile ("presets.xml.planted.above9223372036854775807.held");
    const auto frame = KWPresetsJournalCodec::encode (held);

    const std::multiset<juce::String> expected { "kept", "a 1" };
    int hung = 0;
    double startMs = -1.0;
    juce::String line;
    bool saved = false, arrived = false;

    {
        // Planted once the instance runs: its next save meets the held journal before any merge.
        PresetsInstance a (TONEWISP_PRESETS_WRITER, "a", home.folder(), hangMs);
        startMs = a.startMs();
        ASSERT_TRUE (heldFile.replaceWithData (frame.getData(), frame.getSize()));
        saved = a.change ("session a 1", hangMs) >= 0.0;
        arrived = waitFor ([&]
                           { return lostFrom (expected) == 0 || ! a.isRunning(); },
                           10000)
                  && lostFrom (expected) == 0;
        line = a.status (hangMs);
        hung += a.hasHung() ? 1 : 0;
        a.end (hangMs);
    }

    const auto listed = laterInstanceLists (home.folder(), expected, hung);
    const auto counter = presetsFile().getSiblingFile ("presets.xml.counter").loadFileAsString().trim();
    const auto merged = PresetsOnDisk::read (presetsFile()).merged;
    const auto heldArrived = PresetsOnDisk::read (presetsFile()).sessions.count ("held 1") == 1;

    std::printf ("[ drill    ] held journal above 9223372036854775807: start %.1f ms, save reached the file %s, lost %d, hung %d, counter \"%s\", merged %lld, held change merged %s, line \"%s\"\n",
                 startMs,
                 arrived ? "yes" : "no",
                 lostFrom (expected),
                 hung,
                 counter.toRawUTF8(),
                 (long long) merged,
                 heldArrived ? "yes" : "no",
                 line.toRawUTF8());
    std::fflush (stdout);

    EXPECT_TRUE (saved);
    EXPECT_TRUE (arrived);
    EXPECT_EQ (hung, 0);
    EXPECT_TRUE (listed) << "a later instance lists the save";
    EXPECT_TRUE (heldArrived) << "the held change, never merged, is merged once";
    EXPECT_GT (merged, 0);
    EXPECT_LT (merged, (juce::int64) 1 << 62);
    EXPECT_TRUE (counter.containsOnly ("0123456789") && counter.isNotEmpty() && counter.length() < 19) << counter;
}

} // namespace KWPresetsPlantedFilesTests
