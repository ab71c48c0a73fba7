// Instances in processes of their own on one HOME, while one of the presets' own files is
// damaged, planted or held: each drill drives whole instances through their presets manager and
// looks only at what they answer and at the files on disk. Each prints one line of what it
// showed: changes lost, listed twice or undone, instances hung, and the longest the message
// thread of an instance was busy at once.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "helpers/PresetsDrills.h"
#include "helpers/PresetsInstance.h"
#include "helpers/PresetsLockHolder.h"
#include "helpers/PresetsOnDisk.h"
#include "helpers/ScopedSmallDisk.h"
#include "helpers/ScopedTempHome.h"
#include "processor/KWProcessor.h"
#include "processor/presets/KWPresetsFile.h"

namespace KWPresetsFaultsTests
{
using PresetsDrills::presetsFile;
using PresetsDrills::stateBody;
using PresetsDrills::waitFor;

/** Longest a save may keep the message thread: a wait for a lock held elsewhere is seconds. */
constexpr double saveBoundMs = 500.0;
/** Longest an instance's end may take: one bounded try at the locks. */
constexpr double endBoundMs = 1500.0;
/** An instance that does not answer within this has hung. */
constexpr int hangMs = 15000;

/** What a drill showed, printed in one line. */
struct Shown
{
    int lost = 0, twice = 0, undone = 0, hung = 0;
    double longestMs = 0.0;

    void print (const char* drill, const juce::String& more = {}) const
    {
        std::printf ("[ drill    ] %s: lost %d, twice %d, undone %d, hung %d, longest wait on the message thread %.1f ms%s\n",
                     drill,
                     lost,
                     twice,
                     undone,
                     hung,
                     longestMs,
                     more.isEmpty() ? "" : (", " + more).toRawUTF8());
        std::fflush (stdout);
    }

    /** The sessions missing from found, and those listed more often than expected. */
    void count (const std::multiset<juce::String>& expected, const std::multiset<juce::String>& found)
    {
        std::set<juce::String> names (expected.begin(), expected.end());
        names.insert (found.begin(), found.end());

        for (const auto& name : names)
        {
            const auto want = (int) expected.count (name), have = (int) found.count (name);
            lost += juce::jmax (0, want - have);
            twice += juce::jmax (0, have - want);
        }
    }

    void instance (PresetsInstance& each)
    {
        if (each.isRunning())
            longestMs = juce::jmax (longestMs, each.longestWaitMs());

        hung += each.hasHung() ? 1 : 0;
    }
};

bool isFifo (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

juce::File counterFile()
{
    return presetsFile().getSiblingFile ("presets.xml.counter");
}

juce::File lockFile()
{
    return presetsFile().getSiblingFile ("presets.xml.lock");
}

/** The file's bytes replaced in place (an empty text leaves it empty, not removed). */
bool overwrite (const juce::File& file, const char* bytes)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const auto size = (ssize_t) std::strlen (bytes);
    const auto done = fd >= 0 && ::write (fd, bytes, (size_t) size) == size;

    if (fd >= 0)
        ::close (fd);

    return done;
}

/** Every instance's changes written and its status line empty. */
bool allWritten (std::initializer_list<PresetsInstance*> instances, int timeoutMs = 30000)
{
    return waitFor ([&]
                    {
        for (auto* each : instances)
            if (! each->written())
                return false;
        return true; },
                    timeoutMs);
}

/** A later instance lists every one of the sessions; one that hangs is counted. */
bool laterInstanceLists (const juce::File& home, const std::multiset<juce::String>& names, Shown& shown)
{
    PresetsInstance later (TONEWISP_PRESETS_WRITER, "later", home, hangMs);
    bool all = later.isRunning();

    for (const auto& name : names)
        all = all && later.lists (name, hangMs);

    shown.hung += later.hasHung() ? 1 : 0;
    return all;
}

//==================================================================================================
struct CounterDamage
{
    const char* name;
    /** What is left at the counter's name; nullptr: nothing. */
    const char* bytes;
};

void PrintTo (const CounterDamage& param, std::ostream* out)
{
    *out << param.name;
}

class PresetsCounterDamaged : public ::testing::TestWithParam<CounterDamage>
{
};

// Two instances' changes wait in their journals (another process holds the presets lock) when
// the counter is deleted, emptied or overwritten, and both go on changing presets. Once the lock
// is free the file holds every change once, applied in the order made.
TEST_P (PresetsCounterDamaged, NothingIsLostAndTheOrderIsKept)
{
    const auto& damage = GetParam();
    ScopedTempHome home;
    ASSERT_TRUE (PresetsOnDisk::seed (presetsFile(), { "x" }, *stateBody(), { "s" }));

    PresetsLockHolder holder (presetsFile());
    ASSERT_TRUE (holder.isHolding());
    PresetsInstance a (TONEWISP_PRESETS_WRITER, "a", home.folder()), b (TONEWISP_PRESETS_WRITER, "b", home.folder());
    ASSERT_TRUE (a.isRunning() && b.isRunning());

    EXPECT_GE (a.change ("session a 1"), 0.0);
    EXPECT_GE (b.change ("session b 1"), 0.0);
    EXPECT_GE (a.change ("bind s 3"), 0.0);
    EXPECT_GE (a.change ("delete-session x"), 0.0);

    ASSERT_TRUE (counterFile().existsAsFile()) << "the changes were numbered";
    if (damage.bytes == nullptr)
    {
        ASSERT_TRUE (counterFile().deleteFile());
    }
    else
    {
        ASSERT_TRUE (overwrite (counterFile(), damage.bytes));
    }

    EXPECT_GE (b.change ("session b 2"), 0.0);
    EXPECT_GE (b.change ("bind s 7"), 0.0);
    EXPECT_GE (a.change ("session x"), 0.0);
    EXPECT_EQ (holder.letGo(), 0);

    EXPECT_TRUE (allWritten ({ &a, &b })) << a.status() << " / " << b.status();
    Shown shown;
    shown.instance (a);
    shown.instance (b);
    a.end();
    b.end();

    const auto found = PresetsOnDisk::read (presetsFile());
    const std::multiset<juce::String> expected { "a 1", "b 1", "b 2", "x" };
    shown.count (expected, found.sessions);
    // The later binding, and x deleted before it was saved again.
    shown.undone = (found.slots.count ("s") == 1 && found.slots.at ("s") == 7 ? 0 : 1) + (found.sessions.count ("x") == 1 ? 0 : 1);
    const auto listed = laterInstanceLists (home.folder(), expected, shown);
    shown.print (("counter " + juce::String (damage.name) + " while changes wait").toRawUTF8(),
                 "slot of s " + juce::String (found.slots.count ("s") == 1 ? found.slots.at ("s") : -1) + " (7 made last)");

    EXPECT_TRUE (found.readable);
    EXPECT_EQ (shown.lost, 0);
    EXPECT_EQ (shown.twice, 0);
    EXPECT_EQ (shown.undone, 0);
    EXPECT_TRUE (listed) << "a later instance lists every change";
}

INSTANTIATE_TEST_SUITE_P (Damage,
                          PresetsCounterDamaged,
                          ::testing::Values (CounterDamage { "deleted", nullptr }, CounterDamage { "emptied", "" }, CounterDamage { "garbage", "\x01 not a number \xff\n" }),
                          [] (const ::testing::TestParamInfo<CounterDamage>& damage)
                          { return std::string (damage.param.name); });

//==================================================================================================
struct Unusable
{
    const char* name;
    /** Puts something that is no counter of ours at the counter's name. */
    bool (*plant) (const juce::File& counter, const juce::File& home);
};

void PrintTo (const Unusable& param, std::ostream* out)
{
    *out << param.name;
}

class PresetsCounterUnusable : public ::testing::TestWithParam<Unusable>
{
};

// Something that is no counter of ours stands at the counter's name while another process holds
// the presets lock; an instance saves and ends. The save returns at once, the status line names
// the counter, and once the counter can be used again a later instance finds the save.
TEST_P (PresetsCounterUnusable, TheSaveIsKeptAndTheLineNamesTheCounter)
{
    const auto& unusable = GetParam();
    ScopedTempHome home;
    ASSERT_TRUE (PresetsOnDisk::seed (presetsFile(), { "kept" }, *stateBody(), {}));
    ASSERT_TRUE (unusable.plant (counterFile(), home.folder()));

    Shown shown;
    juce::String line;
    double saveMs = -1.0, endMs = -1.0;

    {
        PresetsLockHolder holder (presetsFile());
        ASSERT_TRUE (holder.isHolding());
        PresetsInstance a (TONEWISP_PRESETS_WRITER, "a", home.folder());
        ASSERT_TRUE (a.isRunning());
        saveMs = a.change ("session a 1", hangMs);
        waitFor ([&]
                 { return (line = a.status (hangMs)).contains (counterFile().getFileName()) || ! a.isRunning(); },
                 5000);
        shown.instance (a);
        endMs = a.end (hangMs);
    }

    EXPECT_TRUE (counterFile().deleteRecursively());
    const std::multiset<juce::String> expected { "kept", "a 1" };
    const auto listed = laterInstanceLists (home.folder(), expected, shown);
    shown.count (expected, PresetsOnDisk::read (presetsFile()).sessions);
    shown.print (("counter " + juce::String (unusable.name)).toRawUTF8(),
                 "save " + juce::String (saveMs, 1) + " ms, end " + juce::String (endMs, 1) + " ms, line \"" + line + "\"");

    EXPECT_GE (saveMs, 0.0);
    EXPECT_LT (saveMs, saveBoundMs);
    EXPECT_LT (endMs, endBoundMs);
    EXPECT_TRUE (line.contains (counterFile().getFileName())) << line;
    EXPECT_EQ (shown.hung, 0);
    EXPECT_EQ (shown.lost, 0);
    EXPECT_EQ (shown.twice, 0);
    EXPECT_TRUE (listed) << "a later instance lists every change";
}

INSTANTIATE_TEST_SUITE_P (Planted,
                          PresetsCounterUnusable,
                          ::testing::Values (Unusable { "a folder", [] (const juce::File& counter, const juce::File&)
                                                        { return counter.createDirectory().wasOk(); } },
                                             Unusable { "a fifo", [] (const juce::File& counter, const juce::File&)
                                                        { return ::mkfifo (counter.getFullPathName().toRawUTF8(), 0644) == 0; } },
                                             Unusable { "a link", [] (const juce::File& counter, const juce::File& home)
                                                        {
                                                            const auto elsewhere = home.getChildFile ("counter elsewhere");
                                                            return elsewhere.replaceWithText ("7\n") && elsewhere.createSymbolicLink (counter, false);
                                                        } }),
                          [] (const ::testing::TestParamInfo<Unusable>& unusable)
                          { return juce::String (unusable.param.name).fromFirstOccurrenceOf (" ", false, false).toStdString(); });

//==================================================================================================
struct Planted
{
    const char* name;
    /** The fifo takes the presets file's place (the file is moved out of the folder), else a
        journal's name.
    */
    bool atPresetsFile;
};

void PrintTo (const Planted& param, std::ostream* out)
{
    *out << param.name;
}

class PresetsFifoPlanted : public ::testing::TestWithParam<Planted>
{
};

// A fifo where the presets code reads (a journal's name, or the presets file's): an instance
// still starts and saves at once, its status line names the file, and nothing else is lost.
// Once the fifo is gone (and the file is back), every change is in the file.
TEST_P (PresetsFifoPlanted, TheInstanceStartsAndSavesAndTheLineNamesTheFile)
{
    const auto& planted = GetParam();
    ScopedTempHome home;
    ASSERT_TRUE (PresetsOnDisk::seed (presetsFile(), { "kept" }, *stateBody(), {}));
    std::multiset<juce::String> expected { "kept" };

    // A change waits in the journal of an instance killed before it could merge it.
    {
        PresetsLockHolder holder (presetsFile());
        ASSERT_TRUE (holder.isHolding());
        PresetsInstance killed (TONEWISP_PRESETS_WRITER, "w", home.folder());
        ASSERT_GE (killed.change ("session w 1"), 0.0);
        killed.kill();
        expected.insert ("w 1");
    }

    const auto fifo = planted.atPresetsFile ? presetsFile() : presetsFile().getSiblingFile ("presets.xml.planted.journal");
    const auto aside = home.folder().getChildFile ("presets aside.xml");
    if (planted.atPresetsFile)
    {
        ASSERT_TRUE (presetsFile().moveFileTo (aside));
    }
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    Shown shown;
    juce::String line;
    double startMs = -1.0, saveMs = -1.0;
    bool cleared = false;

    {
        PresetsInstance c (TONEWISP_PRESETS_WRITER, "c", home.folder(), hangMs);
        startMs = c.startMs();
        saveMs = c.change ("session c 1", hangMs);
        if (saveMs >= 0.0)
            expected.insert ("c 1");

        waitFor ([&]
                 { return (line = c.status (hangMs)).isNotEmpty() || ! c.isRunning(); },
                 10000);
        EXPECT_TRUE (isFifo (fifo)) << "the fifo is never removed or renamed over";

        if (! planted.atPresetsFile && c.isRunning())
        {
            EXPECT_TRUE (waitFor ([&]
                                  { return PresetsOnDisk::read (presetsFile()).sessions == expected; },
                                  10000))
                << "everything but the fifo merged";
        }

        // Gone (and the file back): the next save brings every change into the file.
        EXPECT_TRUE (fifo.deleteFile());
        if (planted.atPresetsFile)
        {
            EXPECT_TRUE (aside.moveFileTo (presetsFile()));
        }

        if (c.change ("session c 2", hangMs) >= 0.0)
            expected.insert ("c 2");

        cleared = allWritten ({ &c }, 20000);
        shown.instance (c);
        c.end (hangMs);
    }

    // Everything is in the file once the instance wrote again, before any later instance.
    const auto written = PresetsOnDisk::read (presetsFile()).sessions == expected;
    const auto listed = laterInstanceLists (home.folder(), expected, shown);
    shown.count (expected, PresetsOnDisk::read (presetsFile()).sessions);
    shown.print (("fifo at " + juce::String (planted.name)).toRawUTF8(),
                 "start " + juce::String (startMs, 1) + " ms, save " + juce::String (saveMs, 1) + " ms, line \"" + line + "\", cleared once gone " + (cleared ? "yes" : "no"));

    EXPECT_EQ (shown.hung, 0);
    EXPECT_GE (saveMs, 0.0);
    EXPECT_LT (saveMs, saveBoundMs);
    EXPECT_TRUE (line.contains (fifo.getFileName())) << line;
    EXPECT_TRUE (cleared);
    EXPECT_TRUE (written);
    EXPECT_EQ (shown.lost, 0);
    EXPECT_EQ (shown.twice, 0);
    EXPECT_TRUE (listed) << "a later instance lists every change";
}

INSTANTIATE_TEST_SUITE_P (Places,
                          PresetsFifoPlanted,
                          ::testing::Values (Planted { "a journal's name", false }, Planted { "the presets file's name", true }),
                          [] (const ::testing::TestParamInfo<Planted>& planted)
                          { return std::string (planted.param.atPresetsFile ? "PresetsFile" : "Journal"); });

//==================================================================================================
struct Held
{
    const char* name;
    PresetsLockHolder::Locks locks;
};

void PrintTo (const Held& param, std::ostream* out)
{
    *out << param.name;
}

class PresetsLocksHeldLong : public ::testing::TestWithParam<Held>
{
};

// Another process holds the counter lock (or both locks) for 8 s while an instance saves twice
// and ends after 1.5 s: no save waits for it, the end is one bounded try, and a later instance
// finds both saves.
TEST_P (PresetsLocksHeldLong, NoSaveWaitsAndALaterInstanceFindsBoth)
{
    const auto& held = GetParam();
    ScopedTempHome home;
    ASSERT_TRUE (PresetsOnDisk::seed (presetsFile(), { "kept" }, *stateBody(), {}));

    PresetsInstance a (TONEWISP_PRESETS_WRITER, "a", home.folder());
    ASSERT_TRUE (a.isRunning());

    PresetsLockHolder holder (presetsFile(), 8000, held.locks);
    ASSERT_TRUE (holder.isHolding());
    const auto heldSince = std::chrono::steady_clock::now();

    const double saves[] = { a.change ("session a 1", hangMs), a.change ("session a 2", hangMs) };

    // The instance lives on for a while (its retries meet the locks), then the host closes it.
    std::this_thread::sleep_until (heldSince + std::chrono::milliseconds (1500));
    Shown shown;
    shown.instance (a);
    const auto endMs = a.end (hangMs);

    EXPECT_EQ (holder.waitUntilItLetsGo(), 3) << "the locks were held for the whole 8 s";

    const std::multiset<juce::String> expected { "kept", "a 1", "a 2" };
    const auto listed = laterInstanceLists (home.folder(), expected, shown);
    shown.count (expected, PresetsOnDisk::read (presetsFile()).sessions);
    shown.longestMs = juce::jmax (shown.longestMs, saves[0], saves[1]);
    shown.print ((juce::String (held.name) + " held 8 s").toRawUTF8(),
                 "saves " + juce::String (saves[0], 1) + " and " + juce::String (saves[1], 1) + " ms, end " + juce::String (endMs, 1) + " ms");

    for (const auto save : saves)
    {
        EXPECT_GE (save, 0.0);
        EXPECT_LT (save, saveBoundMs);
    }

    EXPECT_LT (shown.longestMs, saveBoundMs);
    EXPECT_GE (endMs, 0.0);
    EXPECT_LT (endMs, endBoundMs);
    EXPECT_EQ (shown.hung, 0);
    EXPECT_EQ (shown.lost, 0) << "once a later instance merged";
    EXPECT_EQ (shown.twice, 0);
    EXPECT_TRUE (listed) << "a later instance lists every change";
}

INSTANTIATE_TEST_SUITE_P (Locks,
                          PresetsLocksHeldLong,
                          ::testing::Values (Held { "the counter lock", PresetsLockHolder::counterLock }, Held { "both locks", PresetsLockHolder::bothLocks }),
                          [] (const ::testing::TestParamInfo<Held>& held)
                          { return std::string (held.param.locks == PresetsLockHolder::bothLocks ? "BothLocks" : "CounterLock"); });

//==================================================================================================
// A save waits in the journal (the presets lock was busy); the retry then finds the presets lock
// free but the counter lock busy, so its merge cannot claim the journals. The save stays in the
// instance's list all along and reaches the file by itself once the counter lock is free.
TEST (PresetsMergeCannotClaim, TheOwnSaveStaysListedAndArrivesByItself)
{
    ScopedTempHome home;
    ASSERT_TRUE (PresetsOnDisk::seed (presetsFile(), { "kept" }, *stateBody(), {}));
    PresetsInstance a (TONEWISP_PRESETS_WRITER, "a", home.folder());
    ASSERT_TRUE (a.isRunning());

    auto presetsHeld = std::make_unique<PresetsLockHolder> (presetsFile());
    ASSERT_TRUE (presetsHeld->isHolding());
    EXPECT_GE (a.change ("session a 1", hangMs), 0.0);
    const auto saved = std::chrono::steady_clock::now();
    PresetsLockHolder counterHeld (presetsFile(), 120000, PresetsLockHolder::counterLock);
    ASSERT_TRUE (counterHeld.isHolding());
    EXPECT_EQ (presetsHeld->letGo(), 0);
    presetsHeld.reset();

    // Long enough for several retries to meet the busy counter lock. The save may reach the file
    // meanwhile (a merge may do without the counter) or once the counter is free.
    int looks = 0, missing = 0;
    double arrivedMs = -1.0;
    bool arrivedWhileHeld = false;
    const auto inFile = [&]
    {
        if (arrivedMs < 0.0 && PresetsOnDisk::read (presetsFile()).sessions.count ("a 1") == 1)
            arrivedMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - saved).count();
        return arrivedMs >= 0.0;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (3000);
    while (std::chrono::steady_clock::now() < until && a.isRunning())
    {
        ++looks;
        missing += a.lists ("a 1", hangMs) ? 0 : 1;
        arrivedWhileHeld = inFile();
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    EXPECT_EQ (counterHeld.letGo(), 0);
    const auto arrived = waitFor (inFile, 15000);
    const auto cleared = allWritten ({ &a }, 10000);

    Shown shown;
    shown.instance (a);
    a.end (hangMs);
    shown.count ({ "kept", "a 1" }, PresetsOnDisk::read (presetsFile()).sessions);
    shown.undone = missing > 0 ? 1 : 0;
    shown.print ("merge that cannot claim",
                 "missing from its own list in " + juce::String (missing) + " of " + juce::String (looks) + " looks, arrived by itself " + (arrived ? "yes, " + juce::String (arrivedMs, 1) + " ms after the save" + (arrivedWhileHeld ? " (the counter lock still held)" : " (once the counter lock was free)") : juce::String ("no (15 s)")));

    EXPECT_EQ (missing, 0) << "of " << looks << " looks";
    EXPECT_TRUE (arrived);
    EXPECT_TRUE (cleared);
    EXPECT_EQ (shown.hung, 0);
    EXPECT_EQ (shown.lost, 0);
    EXPECT_EQ (shown.twice, 0);
}

//==================================================================================================
struct Removed
{
    const char* name;
    bool counterToo;
};

void PrintTo (const Removed& param, std::ostream* out)
{
    *out << param.name;
}

class PresetsLockRemovedWhileHeld : public ::testing::TestWithParam<Removed>
{
};

// One instance's merge stops just before it replaces the file, holding the presets lock, when
// the lock file (and the counter) is removed; a second instance saves meanwhile, then the first
// goes on. Nothing is lost, and the merged record never goes down.
TEST_P (PresetsLockRemovedWhileHeld, NothingIsLostAndTheMergedRecordNeverGoesDown)
{
    const auto& removed = GetParam();
    ScopedTempHome home;
    ASSERT_TRUE (PresetsOnDisk::seed (presetsFile(), { "kept" }, *stateBody(), {}));
    PresetsInstance a (TONEWISP_PRESETS_WRITER, "a", home.folder()), b (TONEWISP_PRESETS_WRITER, "b", home.folder());
    ASSERT_TRUE (a.isRunning() && b.isRunning());

    EXPECT_GE (a.change ("session a 1"), 0.0);
    EXPECT_TRUE (allWritten ({ &a }));
    std::vector<juce::int64> records { PresetsOnDisk::read (presetsFile()).merged };

    ASSERT_EQ (a.send ("pause-next-replace"), "ok");
    ASSERT_TRUE (a.post ("session a 2"));

    // The save may return before its merge comes to the replace (the merge runs off the message
    // thread) or after: both lines are waited for, in whichever order they come.
    juce::String first = a.readLine (hangMs), returned;
    if (first.startsWith ("ok"))
    {
        returned = first;
        first = a.readLine (hangMs);
    }
    ASSERT_EQ (first, "paused") << "the merge came to the replace";

    EXPECT_TRUE (lockFile().deleteFile());
    if (removed.counterToo)
    {
        EXPECT_TRUE (counterFile().deleteFile());
    }

    EXPECT_GE (b.change ("session b 1", hangMs), 0.0);
    records.push_back (PresetsOnDisk::read (presetsFile()).merged);

    ASSERT_TRUE (a.post ("resume"));
    EXPECT_TRUE ((returned.isNotEmpty() ? returned : a.readLine (hangMs)).startsWith ("ok")) << "the paused save returned";
    records.push_back (PresetsOnDisk::read (presetsFile()).merged);

    EXPECT_TRUE (allWritten ({ &a, &b }));
    records.push_back (PresetsOnDisk::read (presetsFile()).merged);

    Shown shown;
    shown.instance (a);
    shown.instance (b);
    a.end (hangMs);
    b.end (hangMs);

    const std::multiset<juce::String> expected { "kept", "a 1", "a 2", "b 1" };
    shown.count (expected, PresetsOnDisk::read (presetsFile()).sessions);
    juce::StringArray recordTexts;
    bool wentDown = false;
    for (size_t i = 0; i < records.size(); ++i)
    {
        recordTexts.add (juce::String (records[i]));
        wentDown = wentDown || (i > 0 && records[i] < records[i - 1]);
    }
    shown.undone = wentDown ? 1 : 0;
    const auto listed = laterInstanceLists (home.folder(), expected, shown);
    shown.print ((juce::String (removed.name) + " removed while held").toRawUTF8(),
                 "merged record " + recordTexts.joinIntoString (" -> ") + (wentDown ? " (went down)" : ""));

    EXPECT_EQ (shown.lost, 0);
    EXPECT_EQ (shown.twice, 0);
    EXPECT_FALSE (wentDown) << recordTexts.joinIntoString (" -> ");
    EXPECT_EQ (shown.hung, 0);
    EXPECT_TRUE (listed) << "a later instance lists every change";
}

INSTANTIATE_TEST_SUITE_P (Files,
                          PresetsLockRemovedWhileHeld,
                          ::testing::Values (Removed { "the lock file", false }, Removed { "the lock file and the counter", true }),
                          [] (const ::testing::TestParamInfo<Removed>& removed)
                          { return std::string (removed.param.counterToo ? "LockAndCounter" : "Lock"); });

//==================================================================================================
// HOME on a small disk of its own: a save made while the disk is full reaches the file by itself
// once there is room again, and the status line (which said why) clears.
TEST (PresetsDiskFull, TheChangeArrivesByItselfOnceThereIsRoomAndTheLineClears)
{
    ScopedTempHome home;
    ScopedSmallDisk disk (home.folder(), 4 << 20);
    ASSERT_TRUE (disk.isMounted()) << disk.getError();
    ASSERT_TRUE (PresetsOnDisk::seed (presetsFile(), { "kept" }, *stateBody(), {}));

    PresetsInstance a (TONEWISP_PRESETS_WRITER, "a", home.folder());
    ASSERT_TRUE (a.isRunning());
    ASSERT_TRUE (disk.fill());

    const auto saveMs = a.change ("session a 1", hangMs);
    juce::String line;
    waitFor ([&]
             { return (line = a.status (hangMs)).isNotEmpty() || ! a.isRunning(); },
             10000);
    const auto inFileWhileFull = PresetsOnDisk::read (presetsFile()).sessions.count ("a 1") > 0;

    disk.freeSpace();
    const auto freed = std::chrono::steady_clock::now();
    const auto arrived = waitFor ([]
                                  { return PresetsOnDisk::read (presetsFile()).sessions.count ("a 1") == 1; },
                                  15000);
    const auto arrivedMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - freed).count();
    const auto cleared = waitFor ([&]
                                  { return a.status (hangMs).isEmpty(); },
                                  10000);

    Shown shown;
    shown.instance (a);
    a.end (hangMs);
    shown.count ({ "kept", "a 1" }, PresetsOnDisk::read (presetsFile()).sessions);
    shown.print ("full disk, then room",
                 "save " + juce::String (saveMs, 1) + " ms, line \"" + line + "\", arrived by itself " + (arrived ? "yes, " + juce::String (arrivedMs, 1) + " ms after there was room" : juce::String ("no (15 s)")) + ", line cleared " + (cleared ? "yes" : "no"));

    EXPECT_FALSE (inFileWhileFull);
    EXPECT_TRUE (line.contains ("space")) << line;
    EXPECT_TRUE (arrived);
    EXPECT_TRUE (cleared);
    EXPECT_EQ (shown.hung, 0);
    EXPECT_EQ (shown.lost, 0);
    EXPECT_EQ (shown.twice, 0);
}

} // namespace KWPresetsFaultsTests
