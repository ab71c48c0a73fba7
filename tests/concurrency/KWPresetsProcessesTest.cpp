#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "helpers/ChildProcess.h"
#include "helpers/PresetsFolder.h"
#include "helpers/PresetsLockHolder.h"
#include "helpers/ReplacingAll.h"
#include "helpers/ScopedTempHome.h"
#include "processor/KWProcessor.h"
#include "processor/presets/KWPresetsJournal.h"

namespace KWPresetsProcessesTests
{
struct Drill
{
    const char* name;
    int processes;
    int steps;
    bool mixed;
    int library;
};

juce::String tagOf (int process)
{
    return "p" + juce::String (process);
}

juce::String stepOf (int process, int step)
{
    return tagOf (process) + " " + juce::String (step);
}

/** What every writer finds in the file when it starts: a library of session presets with a
    real body, and for mixed drills the presets each writer deletes or moves to a slot.
*/
KWPresetsFile::Contents seedLibrary (const Drill& drill)
{
    KWPresetsFile::Contents c;
    auto body = std::make_shared<juce::XmlElement> ("SessionPreset");
    KWProcessor().manager.saveState (*body);

    for (int i = 0; i < drill.library; ++i)
        c.sessions.push_back ({ "library " + juce::String (i), body });

    if (drill.mixed)
    {
        for (int p = 0; p < drill.processes; ++p)
        {
            auto sequence = std::make_shared<juce::XmlElement> ("SequencerPreset");
            sequence->setAttribute ("steps", 8 + p);
            c.sequencers.push_back ({ false, KWSequencerPreset::noPad, "seed " + tagOf (p), sequence });

            for (int i = 0; i < drill.steps; ++i)
            {
                auto pads = std::make_shared<juce::XmlElement> ("PadPreset");
                pads->setAttribute ("lockPadsToTempo", (p + i) % 2);
                c.pads.push_back ({ "seed " + stepOf (p, i), pads });
            }
        }

        c.pads.push_back ({ "kept", std::make_shared<juce::XmlElement> ("PadPreset") });
    }

    return c;
}

struct Outcome
{
    double worstChangeMs = 0.0;
    double worstEndMs = 0.0;
};

/** Starts the writers, lets them all begin at once and waits for every one to end. */
Outcome runWriters (const Drill& drill, const juce::File& home)
{
    Outcome outcome;
    std::vector<ChildProcess::Spawned> writers;

    for (int p = 0; p < drill.processes; ++p)
        writers.push_back (ChildProcess::spawn (TONEWISP_PRESETS_WRITER,
                                                { tagOf (p), juce::String (drill.steps), drill.mixed ? "mixed" : "sessions" },
                                                home));

    for (auto& writer : writers)
    {
        juce::String line;
        EXPECT_GT (writer.pid, 0);
        EXPECT_TRUE (ChildProcess::readLine (writer, line, 120000) && line == "ready") << line;
    }

    for (auto& writer : writers)
        EXPECT_EQ (::write (writer.input, "g", 1), 1);

    for (auto& writer : writers)
    {
        juce::String line;
        EXPECT_TRUE (ChildProcess::readLine (writer, line, 240000)) << "a writer did not end in time";

        const auto words = juce::StringArray::fromTokens (line, " ", "");
        if (words.size() == 4)
        {
            outcome.worstChangeMs = juce::jmax (outcome.worstChangeMs, words[1].getDoubleValue());
            outcome.worstEndMs = juce::jmax (outcome.worstEndMs, words[3].getDoubleValue());
        }

        EXPECT_EQ (ChildProcess::finish (writer, 60000), 0) << line;
    }

    return outcome;
}

template <typename List>
std::multiset<juce::String> namesOf (const List& list)
{
    std::multiset<juce::String> names;
    for (const auto& preset : list)
        names.insert (preset.name);
    return names;
}

/** Every change of every writer, once: sessions and sequences saved, slots bound, pads deleted. */
void expectEveryChange (const Drill& drill, const KWPresetsFile::Contents& c)
{
    const auto sessions = namesOf (c.sessions);
    EXPECT_EQ (c.sessions.size(), (size_t) (drill.library + drill.processes * drill.steps));

    for (int i = 0; i < drill.library; ++i)
        EXPECT_EQ (sessions.count ("library " + juce::String (i)), 1u) << i;

    int missing = 0;

    for (int p = 0; p < drill.processes; ++p)
        for (int i = 0; i < drill.steps; ++i)
            missing += sessions.count ("session " + stepOf (p, i)) == 1 ? 0 : 1;

    EXPECT_EQ (missing, 0) << "sessions missing (or twice) of " << drill.processes * drill.steps;

    if (! drill.mixed)
        return;

    EXPECT_EQ (c.sequencers.size(), (size_t) (drill.processes * (drill.steps + 1)));
    EXPECT_EQ (namesOf (c.pads), std::multiset<juce::String> { "kept" }) << "every pads preset saved or seeded was deleted";

    for (const auto& preset : c.sequencers)
    {
        const auto words = juce::StringArray::fromTokens (preset.name, " ", "");
        ASSERT_GE (words.size(), 2) << preset.name;

        if (words[0] == "seed")
            EXPECT_EQ (preset.padIndex, ((drill.steps - 1) * 7) % KWPresetsManager::numSlots) << preset.name;
        else
            EXPECT_EQ (preset.padIndex, words[2].getIntValue() % KWPresetsManager::numSlots) << preset.name;
    }

    std::set<juce::String> sequences;
    for (const auto& preset : c.sequencers)
        sequences.insert (preset.name);
    EXPECT_EQ (sequences.size(), c.sequencers.size()) << "no sequence twice";
}

class PresetsProcesses : public ::testing::TestWithParam<Drill>
{
};

TEST_P (PresetsProcesses, EveryChangeOfEveryProcessReachesTheFile)
{
    const auto& drill = GetParam();
    ScopedTempHome home;
    const KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll (seedLibrary (drill))));

    const auto outcome = runWriters (drill, home.folder());

    // What is on disk once the last writer ended, before anyone else touches it: an instance's
    // end makes one bounded try, and whatever it could not merge then waits in its journal.
    const auto inFile = file.read();
    const auto onDisk = file.readWithJournals();
    std::printf ("[ drill    ] %s: %zu of %zu sessions in the file, %zu on disk, slowest change %.1f ms, slowest end %.1f ms\n",
                 drill.name,
                 inFile.sessions.size(),
                 (size_t) (drill.library + drill.processes * drill.steps),
                 onDisk.sessions.size(),
                 outcome.worstChangeMs,
                 outcome.worstEndMs);
    expectEveryChange (drill, onDisk);

    // The next instance's load leaves the file as it is, complete, with nothing beside it.
    KWProcessor().manager.presetsManager.save();
    ASSERT_NE (juce::parseXML (file.getFile()), nullptr);
    expectEveryChange (drill, file.read());
    EXPECT_EQ (filesBesidePresets (file.getFile()), juce::StringArray());
}

#if TONEWISP_SMALL_DRILLS
constexpr int fewer = 5;
#else
constexpr int fewer = 1;
#endif

INSTANTIATE_TEST_SUITE_P (Drills,
                          PresetsProcesses,
                          ::testing::Values (Drill { "SixteenProcessesSavingDeletingAndBinding", 16, 6, true, 0 },
                                             Drill { "SixteenProcessesFiftySessionsEach", 16, 50 / fewer, false, 0 },
                                             Drill { "FiveProcessesIntoALibraryOf4000", 5, 4, false, 4000 / fewer }),
                          [] (const ::testing::TestParamInfo<Drill>& drill)
                          { return std::string (drill.param.name); });

//==================================================================================================
/** The body every fresh instance saves as its state: one fresh instance's removal finds another's
    save.
*/
std::shared_ptr<juce::XmlElement> freshStateBody()
{
    auto body = std::make_shared<juce::XmlElement> ("SessionPreset");
    KWProcessor().manager.saveState (*body);
    return body;
}

/** How far a file's sessions are from the expected ones: those missing and those listed more
    often than they should be.
*/
struct Tally
{
    int lost = 0, twice = 0;
};

Tally tally (const std::multiset<juce::String>& expected, const std::multiset<juce::String>& found)
{
    Tally t;
    std::set<juce::String> names (expected.begin(), expected.end());
    names.insert (found.begin(), found.end());

    for (const auto& name : names)
    {
        const auto want = (int) expected.count (name), have = (int) found.count (name);
        t.lost += juce::jmax (0, want - have);
        t.twice += juce::jmax (0, have - want);
    }

    return t;
}

struct MergeKill
{
    const char* step;
};

class PresetsMergeKilled : public ::testing::TestWithParam<MergeKill>
{
};

// Three instances' journals wait beside the file; the process merging them is ended at one step
// of its merge. The next instance finds every change once, in the order made.
TEST_P (PresetsMergeKilled, TheNextInstanceHasEveryChangeOnceInTheOrderMade)
{
    const auto& kill = GetParam();
    ScopedTempHome home;
    const KWPresetsFile file;
    const auto state = freshStateBody();
    const auto sequence = std::make_shared<juce::XmlElement> ("SequencerPreset");
    KWPresetsFile::Contents seed;
    seed.sessions = { { "kept a", state }, { "kept b", state } };
    seed.sequencers = { { false, KWSequencerPreset::noPad, "seq", sequence } };
    ASSERT_TRUE (file.update (replacingAll (seed)));

    using Operation = KWPresetsJournal::Entry::Operation;
    const KWSessionPreset x { "x", state }, y { "y", state };
    const auto seq = seed.sequencers[0];
    KWPresetsJournal first (file.getFile()), second (file.getFile()), third (file.getFile());

    // In the order made: x saved, removed, saved again; the slot bound twice; "kept b" removed.
    ASSERT_TRUE (first.append ({ KWPresetsChanges::entry (Operation::add, x) }));
    ASSERT_TRUE (second.append ({ KWPresetsChanges::entry (Operation::remove, x) }));
    ASSERT_TRUE (third.append ({ KWPresetsChanges::entry (Operation::add, y) }));
    ASSERT_TRUE (first.append ({ KWPresetsChanges::entry (Operation::bind, seq, 3) }));
    ASSERT_TRUE (second.append ({ KWPresetsChanges::entry (Operation::bind, seq, 5) }));
    ASSERT_TRUE (third.append ({ KWPresetsChanges::entry (Operation::add, x) }));
    ASSERT_TRUE (first.append ({ KWPresetsChanges::entry (Operation::remove, KWSessionPreset { "kept b", state }) }));

    auto merging = ChildProcess::spawn (TONEWISP_PRESETS_WRITER, { "m", "0", "merge", kill.step }, home.folder());
    ASSERT_GT (merging.pid, 0);
    EXPECT_EQ (ChildProcess::finish (merging, 120000), 9) << "the merge came to the step";

    KWPresetsFile::Contents loaded;
    {
        KWProcessor next;
        loaded.sessions = next.manager.presetsManager.sessionPresets.getValue();
        loaded.sequencers = next.manager.presetsManager.sequencerPresets.getValue();
    }

    const auto bytes = file.getFile().loadFileAsString();
    const auto inFile = file.read();
    const std::multiset<juce::String> expected { "kept a", "y", "x" };
    const auto t = tally (expected, namesOf (inFile.sessions));
    const auto orderKept = inFile.sequencers.size() == 1 && inFile.sequencers[0].padIndex == 5 && t.lost == 0 && t.twice == 0;
    std::printf ("[ drill    ] merge killed %s: lost %d, listed twice %d, order %s\n", kill.step, t.lost, t.twice, orderKept ? "kept" : "broken");

    EXPECT_EQ (t.lost, 0);
    EXPECT_EQ (t.twice, 0);
    EXPECT_EQ (namesOf (loaded.sessions), expected) << "the instance lists what the file holds";
    ASSERT_EQ (inFile.sequencers.size(), 1u);
    EXPECT_EQ (inFile.sequencers[0].padIndex, 5) << "the later binding";
    EXPECT_EQ (filesBesidePresets (file.getFile()), juce::StringArray());

    // Another instance after it changes nothing.
    KWProcessor().manager.presetsManager.save();
    EXPECT_EQ (file.getFile().loadFileAsString(), bytes);
}

INSTANTIATE_TEST_SUITE_P (Steps,
                          PresetsMergeKilled,
                          ::testing::Values (MergeKill { "claimed" }, MergeKill { "written" }, MergeKill { "renamed" }, MergeKill { "removed" }),
                          [] (const ::testing::TestParamInfo<MergeKill>& kill)
                          { return std::string (kill.param.step); });

// Two instances in processes of their own save a stream of sessions; one is killed at a random
// moment (often in the middle of a merge). What it was told was saved is there once, nothing
// twice, once the next instance started.
TEST (PresetsProcessesKilled, AtRandomDuringAStreamOfSavesNothingIsLostOrListedTwice)
{
#if TONEWISP_SMALL_DRILLS
    constexpr int rounds = 6, saves = 6;
#else
    constexpr int rounds = 24, saves = 12;
#endif
    std::mt19937 random (20261217);
    int lost = 0, twice = 0, roundsWithTwice = 0;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        ScopedTempHome home;
        const KWPresetsFile file;
        KWPresetsFile::Contents library;
        for (int i = 0; i < 20; ++i)
            library.sessions.push_back ({ "library " + juce::String (i), freshStateBody() });
        ASSERT_TRUE (file.update (replacingAll (library)));

        auto killed = ChildProcess::spawn (TONEWISP_PRESETS_WRITER, { "k", juce::String (saves), "told" }, home.folder());
        auto steady = ChildProcess::spawn (TONEWISP_PRESETS_WRITER, { "s", juce::String (saves), "told" }, home.folder());
        juce::String line;
        ASSERT_TRUE (ChildProcess::readLine (killed, line, 120000) && line == "ready") << line;
        ASSERT_TRUE (ChildProcess::readLine (steady, line, 120000) && line == "ready") << line;
        EXPECT_EQ (::write (killed.input, "g", 1), 1);
        EXPECT_EQ (::write (steady.input, "g", 1), 1);

        // Killed after some saves were told, anywhere in the next one (a save takes a few
        // milliseconds, most of them its merge).
        const auto toldBeforeKill = 1 + (int) (random() % (saves - 1));
        int told = 0;
        while (told < toldBeforeKill && ChildProcess::readLine (killed, line, 120000))
            told += line.startsWith ("saved") ? 1 : 0;
        std::this_thread::sleep_for (std::chrono::microseconds (random() % 8000));
        ::kill (killed.pid, SIGKILL);
        while (ChildProcess::readLine (killed, line, 5000))
            told += line.startsWith ("saved") ? 1 : 0;
        ChildProcess::finish (killed, 60000);

        while (ChildProcess::readLine (steady, line, 120000) && line.startsWith ("saved"))
        {
        }
        EXPECT_EQ (ChildProcess::finish (steady, 60000), 0);

        // The next instance's load merges what is left.
        KWProcessor().manager.presetsManager.save();
        const auto found = namesOf (file.read().sessions);
        std::multiset<juce::String> expected;
        for (int i = 0; i < 20; ++i)
            expected.insert ("library " + juce::String (i));
        for (int i = 0; i < saves; ++i)
            expected.insert ("session s " + juce::String (i));
        for (int i = 0; i < told; ++i)
            expected.insert ("session k " + juce::String (i));

        // A save under way when the kill came may or may not have been kept, never twice.
        auto t = tally (expected, found);
        if (found.count ("session k " + juce::String (told)) == 1)
            t.twice -= 1;

        lost += t.lost;
        twice += t.twice;
        roundsWithTwice += t.twice > 0 ? 1 : 0;
        EXPECT_EQ (t.lost, 0);
        EXPECT_EQ (t.twice, 0);
    }

    std::printf ("[ drill    ] killed at random, %d rounds: lost %d, listed twice %d (in %d rounds)\n", rounds, lost, twice, roundsWithTwice);
}

/** One instance in a process of its own that changes presets on command. */
struct Commanded
{
    ChildProcess::Spawned process;

    Commanded (const juce::String& tag, const juce::File& home)
        : process (ChildProcess::spawn (TONEWISP_PRESETS_WRITER, { tag, "0", "commands" }, home))
    {
        juce::String line;
        EXPECT_TRUE (ChildProcess::readLine (process, line, 120000) && line == "ready") << line;
    }

    juce::String send (const juce::String& command)
    {
        const auto text = command + "\n";
        EXPECT_EQ (::write (process.input, text.toRawUTF8(), text.getNumBytesAsUTF8()), (ssize_t) text.getNumBytesAsUTF8());
        juce::String line;
        EXPECT_TRUE (ChildProcess::readLine (process, line, 120000)) << command;
        return line;
    }
};

// Three instances save, delete, save again and bind the same names, interleaved, while another
// process holds the presets lock; once it lets go, the file holds the changes applied one after
// another in the order they were made.
TEST (PresetsProcessesInConflict, TheFileEndsAsTheChangesAppliedInTheOrderMade)
{
    ScopedTempHome home;
    const KWPresetsFile file;
    const auto state = freshStateBody();
    KWPresetsFile::Contents seed;
    seed.sessions = { { "x", state } };
    seed.sequencers = { { false, KWSequencerPreset::noPad, "s", std::make_shared<juce::XmlElement> ("SequencerPreset") } };
    ASSERT_TRUE (file.update (replacingAll (seed)));

    PresetsLockHolder holder (file.getFile());
    ASSERT_TRUE (holder.isHolding());

    Commanded a ("a", home.folder()), b ("b", home.folder()), c ("c", home.folder());

    // Each change is made once the one before it returned: this is the order made.
    struct Step
    {
        Commanded* who;
        const char* command;
    };
    const Step steps[] = {
        { &a, "delete-session x" },
        { &b, "session x" },
        { &c, "delete-session x" },
        { &a, "session x" },
        { &b, "delete-session x" },
        { &c, "session x" },
        { &a, "bind s 3" },
        { &b, "bind s 7" },
        { &c, "bind s 11" },
        { &a, "session x" },
        { &b, "sequence t" },
        { &c, "bind s 2" },
    };

    for (const auto& step : steps)
        EXPECT_EQ (step.who->send (step.command), "ok") << step.command;

    EXPECT_EQ (namesOf (file.read().sessions), std::multiset<juce::String> { "x" }) << "nothing written while the lock was held";
    EXPECT_EQ (holder.letGo(), 0);

    for (auto* each : { &a, &b, &c })
    {
        EXPECT_EQ (each->send ("wait"), "ok");
        EXPECT_EQ (each->send ("end"), "ended");
        EXPECT_EQ (ChildProcess::finish (each->process, 60000), 0);
    }

    // x: the seed, removed, saved, removed, saved, removed, saved, saved again: twice.
    const auto c1 = file.read();
    const auto t = tally ({ "x", "x" }, namesOf (c1.sessions));
    std::map<juce::String, int> slots;
    for (const auto& p : c1.sequencers)
        slots[p.name] = p.padIndex;
    const auto orderKept = slots["s"] == 2 && slots.count ("t") == 1;
    std::printf ("[ drill    ] instances in conflict: lost %d, listed twice %d, order %s\n", t.lost, t.twice, orderKept ? "kept" : "broken");

    EXPECT_EQ (t.lost, 0);
    EXPECT_EQ (t.twice, 0);
    EXPECT_EQ (slots["s"], 2) << "the last binding made";
    EXPECT_EQ (c1.sequencers.size(), 2u);
    EXPECT_EQ (filesBesidePresets (file.getFile()), juce::StringArray());
}

} // namespace KWPresetsProcessesTests
