#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "host/PluginHostKit.h"

// Tempo maps, loops and musical positions rounded the way hosts round them, through the built
// VST3 as a host runs it.
namespace KWPluginHostTempoTests
{
using namespace PluginHostKit;

constexpr double rate = 48000.0;

/** Hosts that keep musical time on ticks report the position rounded to 1/1920 of a quarter. */
constexpr double hostTicksPerQuarter = 1920.0;

/** From this many blocks after a tempo change on, a step lies within two samples of the host's. */
constexpr int settlingBlocks = 16;

struct TempoMap
{
    const char* name;
    int changeBar;
    double secondBpm;
};

/** The tempo changes of the exact tempo-map test, each from 120 bpm. */
const TempoMap tempoChanges[] = {
    { "120 then 90 bpm from bar 3", 3, 90.0 },
    { "120 then 100 bpm from bar 2", 2, 100.0 },
    { "120 then 140 bpm from bar 2", 2, 140.0 },
};

const int roundedBlockSizes[] = { 1024, 2048 };

/** The start of the block (of blocks from sample 0) from which on steps must have settled: the
    settlingBlocks-th block that reports the new tempo.
*/
double settledFrom (const TempoMapPlayHead& head, int blockSize)
{
    const auto firstAfter = std::ceil (head.changeSample() / blockSize);
    return (firstAfter + settlingBlocks - 1) * blockSize;
}

/** How far a step may lie from the host's step start: the host's rounding there and the sample
    a start between two samples falls on, or two samples once the blocks after a change settled it.
*/
auto stepTolerance (const TempoMapPlayHead& head, double settled)
{
    return [&head, settled] (double start)
    { return start >= settled ? 2.0 : head.roundingAt (start) + 1.0; };
}

/** The largest distance of a played step from its host step start after the change, before and
    from the settled block on, for the failure's message.
*/
juce::String largestOffsets (const std::vector<Onset>& onsets, const TempoMapPlayHead& head, double settled)
{
    auto beforeSettled = 0.0, afterSettled = 0.0;

    for (size_t i = 0; i < onsets.size(); ++i)
    {
        const auto start = head.sampleAt ((double) i / 4.0);
        const auto off = std::abs ((double) onsets[i].sample - start);

        if (start >= settled)
            afterSettled = std::max (afterSettled, off);
        else if (start > head.changeSample())
            beforeSettled = std::max (beforeSettled, off);
    }

    return "steps off the host's by up to " + juce::String (beforeSettled, 1) + " samples after the change, "
           + juce::String (afterSettled, 1) + " from its " + juce::String (settlingBlocks) + "th block on";
}

class PluginHostTempoTest : public PluginHostTest
{
protected:
    /** An instance that plays the step-per-chord pattern, with more of its state changed first. */
    template <typename ChangeState>
    std::unique_ptr<juce::AudioPluginInstance> patternInstance (ChangeState&& changeState)
    {
        auto instance = createInstance();

        if (instance == nullptr)
            return nullptr;

        auto state = instrumentState (*instance);
        EXPECT_NE (state, nullptr);

        if (state == nullptr)
            return nullptr;

        changeState (*state);
        loadStepPerChordPattern (*instance, *state);
        return instance;
    }

    std::unique_ptr<juce::AudioPluginInstance> patternInstance()
    {
        return patternInstance ([] (juce::XmlElement&) {});
    }

    static void stop (juce::AudioPluginInstance& instance, TempoMapPlayHead& head, int blockSize)
    {
        head.playing = false;
        playBlock (instance, head, {}, blockSize);
        instance.releaseResources();
        instance.setPlayHead (nullptr);
    }
};

TEST_F (PluginHostTempoTest, SequencerStepsFollowARoundedMusicalPositionAcrossTempoChanges)
{
    for (const auto& map : tempoChanges)
    {
        for (const auto blockSize : roundedBlockSizes)
        {
            SCOPED_TRACE (juce::String (map.name) + ", blocks of " + juce::String (blockSize));
            auto instance = patternInstance();
            ASSERT_NE (instance, nullptr);

            TempoMapPlayHead head (rate, 120.0, map.changeBar, map.secondBpm);
            head.ticksPerQuarter = hostTicksPerQuarter;
            instance->setPlayHead (&head);
            instance->prepareToPlay (rate, blockSize);

            // Three bars past the change, from the transport's start; a step may start a few
            // samples early, so the last one is taken up to its middle.
            const auto steps = 4 * 4 * (map.changeBar + 2);
            const auto end = head.sampleAt ((steps - 0.5) / 4.0);
            std::vector<Onset> onsets;
            head.playing = true;

            while ((double) head.timeInSamples < end)
            {
                const auto blockStart = head.timeInSamples;
                for (const auto& [sample, message] : playBlock (*instance, head, {}, blockSize))
                    if (message.isNoteOn() && (double) (blockStart + sample) < end)
                        onsets.push_back ({ blockStart + sample, message.getNoteNumber() });
            }

            const auto settled = settledFrom (head, blockSize);
            EXPECT_EQ (stepsOffTheHostsGrid (onsets, head, 0, steps, stepTolerance (head, settled)).toStdString(), "")
                << largestOffsets (onsets, head, settled);

            stop (*instance, head, blockSize);
        }
    }
}

/** Where each pass of a host loop started each step's chord, by samples into the loop. */
using LoopPasses = std::vector<std::map<int, std::vector<juce::int64>>>;

/** Every step of the pattern started exactly once in every pass, none of them in the last
    samples before the loop's end; lists what differs.
*/
juce::String stepsNotPlayedOncePerPass (const LoopPasses& passes, juce::int64 loopEnd)
{
    constexpr juce::int64 lastSamples = 32;
    juce::StringArray faults;

    for (size_t pass = 0; pass < passes.size(); ++pass)
    {
        for (int step = 0; step < 32; ++step)
        {
            const auto found = passes[pass].find (step);
            const auto times = found != passes[pass].end() ? found->second : std::vector<juce::int64> {};

            if (times.size() != 1)
                faults.add ("pass " + juce::String ((int) pass + 1) + ": step " + juce::String (step) + " started "
                            + juce::String ((int) times.size()) + " times");

            for (const auto t : times)
                if (t >= loopEnd - lastSamples)
                    faults.add ("pass " + juce::String ((int) pass + 1) + ": step " + juce::String (step) + " started at "
                                + juce::String (t) + ", " + juce::String (loopEnd - t) + " samples before the loop's end");
        }
    }

    return faults.joinIntoString ("\n");
}

TEST_F (PluginHostTempoTest, SequencerLoopOverATempoChangePlaysEveryStepOncePerPass)
{
    // Bar 1 at 120 bpm (96000 samples) and bar 2 at 90 (128000) looped, the pattern's 32 steps
    // over the loop. The host cuts the block that reaches the loop's end there and goes on with
    // the rest of it from the loop's start, as hosts split their cycles.
    constexpr int passes = 9;

    const struct
    {
        int blockSize;
        double ticksPerQuarter; // 0: exact
    } cases[] = {
        { 700, 0.0 },
        { 1024, 0.0 },
        { 2048, 0.0 },
        { 700, hostTicksPerQuarter },
        { 1024, hostTicksPerQuarter },
        { 2048, hostTicksPerQuarter },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("blocks of " + juce::String (c.blockSize) + (c.ticksPerQuarter > 0.0 ? ", rounded" : ", exact"));
        auto instance = patternInstance();
        ASSERT_NE (instance, nullptr);

        TempoMapPlayHead head (rate, 120.0, 2, 90.0);
        head.ticksPerQuarter = c.ticksPerQuarter;
        instance->setPlayHead (&head);
        instance->prepareToPlay (rate, c.blockSize);
        const auto loopEnd = (juce::int64) head.sampleAt (8.0);

        playBlock (*instance, head, {}, c.blockSize);
        head.playing = true;

        LoopPasses played (passes);
        auto rest = 0;

        for (size_t pass = 0; pass < played.size();)
        {
            auto length = rest > 0 ? rest : c.blockSize;
            rest = 0;

            if (head.timeInSamples + length > loopEnd)
            {
                rest = length - (int) (loopEnd - head.timeInSamples);
                length -= rest;
            }

            const auto blockStart = head.timeInSamples;

            for (const auto& [sample, message] : playBlock (*instance, head, {}, length))
                if (message.isNoteOn())
                    played[pass][message.getNoteNumber() - 40].push_back (blockStart + sample);

            if (head.timeInSamples == loopEnd)
            {
                head.timeInSamples = 0;
                ++pass;
            }
        }

        EXPECT_EQ (stepsNotPlayedOncePerPass (played, loopEnd).toStdString(), "");
        stop (*instance, head, c.blockSize);
    }
}

/** "Trigger Pad #1" (the 27th action) on this controller presses pad 0 at 127 and releases it at
    0; the pad's chord is one note, apart from the pattern's 40..71.
*/
constexpr int padController = 40;
constexpr int padNote = 100;

/** The state's pad 0 set to the pad's note, locked to tempo, and played by padController. */
void setPadOnController (juce::XmlElement& state)
{
    auto* sequencer = state.getChildByName ("Sequencer");
    auto* pads = sequencer != nullptr ? sequencer->getChildByName ("PadsState") : nullptr;
    auto* midi = state.getChildByName ("MidiManager");
    auto* mappings = midi != nullptr ? midi->getChildByName ("Mappings") : nullptr;
    ASSERT_NE (pads, nullptr);
    ASSERT_NE (mappings, nullptr);
    ASSERT_NE (mappings->getChildElement (26), nullptr);

    sequencer->setAttribute ("lockPadsToTempo", "1");
    pads->deleteAllChildElements();
    pads->setAttribute ("chordsCount", 1);
    addSingleNoteChord (*pads, 0, padNote);
    mappings->getChildElement (26)->deleteAllTextElements();
    mappings->getChildElement (26)->addTextElement (juce::String (padController));
}

/** Where the host's sixteenths after the presses fell, and where the pad started. */
struct PadStarts
{
    std::vector<double> expected;
    std::vector<juce::int64> started;
};

/** Presses the pad and holds it past the next sixteenth (8000 samples at 90 bpm), then releases
    it; again and again up to three bars past the change. A controller reaches a VST3 plug-in as a
    parameter change, at its block's first sample.
*/
PadStarts pressThePadAgainAndAgain (juce::AudioPluginInstance& instance, TempoMapPlayHead& head, int blockSize)
{
    const auto holdBlocks = 1 + (int) std::ceil (8000.0 / blockSize);
    const auto end = head.sampleAt (4.0 * (head.changeBar + 2));
    PadStarts pad;
    head.playing = true;

    for (int block = 0; (double) head.timeInSamples < end; ++block)
    {
        juce::MidiBuffer controls;
        const auto press = (double) head.timeInSamples;
        const auto sixteenths = head.quartersAt (press) * 4.0;
        const auto previous = head.sampleAt (std::floor (sixteenths) / 4.0);
        const auto next = head.sampleAt (std::floor (sixteenths + 1.0) / 4.0);

        // A press the host's rounding could put on either side of a sixteenth is left out.
        if (block % (holdBlocks + 1) == 1 && press - previous > 64.0 && next - press > 64.0 && next < end)
        {
            controls.addEvent (juce::MidiMessage::controllerEvent (1, padController, 127), 0);
            pad.expected.push_back (next);
        }
        else if (block % (holdBlocks + 1) == 0 && block > 0)
        {
            controls.addEvent (juce::MidiMessage::controllerEvent (1, padController, 0), 0);
        }

        const auto blockStart = head.timeInSamples;
        for (const auto& [sample, message] : playBlock (instance, head, controls, blockSize))
            if (message.isNoteOn() && message.getNoteNumber() == padNote)
                pad.started.push_back (blockStart + sample);
    }

    return pad;
}

TEST_F (PluginHostTempoTest, TempoLockedPadWaitsForTheHostsNextSixteenthOverARoundedMap)
{
    for (const auto& map : tempoChanges)
    {
        for (const auto blockSize : roundedBlockSizes)
        {
            SCOPED_TRACE (juce::String (map.name) + ", blocks of " + juce::String (blockSize));
            auto instance = patternInstance (setPadOnController);
            ASSERT_NE (instance, nullptr);

            TempoMapPlayHead head (rate, 120.0, map.changeBar, map.secondBpm);
            head.ticksPerQuarter = hostTicksPerQuarter;
            instance->setPlayHead (&head);
            instance->prepareToPlay (rate, blockSize);

            const auto pad = pressThePadAgainAndAgain (*instance, head, blockSize);
            const auto settled = settledFrom (head, blockSize);
            const auto tolerance = stepTolerance (head, settled);
            ASSERT_EQ (pad.started.size(), pad.expected.size());
            juce::StringArray faults;
            auto worst = 0.0, worstSettled = 0.0;

            for (size_t i = 0; i < pad.started.size(); ++i)
            {
                const auto sixteenth = pad.expected[i];
                const auto off = std::abs ((double) pad.started[i] - sixteenth);
                auto& largest = sixteenth >= settled ? worstSettled : worst;

                if (sixteenth > head.changeSample())
                    largest = std::max (largest, off);

                if (off > tolerance (sixteenth))
                    faults.add ("the host's sixteenth at " + juce::String (sixteenth, 1) + ", the pad at " + juce::String (pad.started[i]));
            }

            EXPECT_EQ (faults.joinIntoString ("\n").toStdString(), "")
                << "the pad off the host's sixteenths by up to " << worst << " samples after the change, " << worstSettled << " from its "
                << settlingBlocks << "th block on";
            stop (*instance, head, blockSize);
        }
    }
}
} // namespace KWPluginHostTempoTests
