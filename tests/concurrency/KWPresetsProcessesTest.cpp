#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "helpers/ChildProcess.h"
#include "helpers/ScopedTempHome.h"
#include "processor/KWProcessor.h"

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
    ASSERT_TRUE (file.write (seedLibrary (drill)));

    const auto outcome = runWriters (drill, home.folder());

    // What the file holds once the last writer ended, before anyone else touches it.
    const auto afterWriters = file.read();
    std::printf ("[ drill    ] %s: %zu of %zu sessions in the file, slowest change %.1f ms, slowest end %.1f ms\n",
                 drill.name,
                 afterWriters.sessions.size(),
                 (size_t) (drill.library + drill.processes * drill.steps),
                 outcome.worstChangeMs,
                 outcome.worstEndMs);
    expectEveryChange (drill, afterWriters);

    // The next instance's load leaves the file as it is, complete, with nothing beside it.
    KWProcessor().manager.presetsManager.save();
    ASSERT_NE (juce::parseXML (file.getFile()), nullptr);
    expectEveryChange (drill, file.read());
    EXPECT_EQ (file.getFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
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

} // namespace KWPresetsProcessesTests
