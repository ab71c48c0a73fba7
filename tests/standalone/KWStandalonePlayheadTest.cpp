/*
 * Drives the standalone play head directly, with no audio device: each test makes its own object,
 * moves it with advance, setTempo or setPlaying, and reads the result back through getPosition.
 * Together the tests fix three rules: play and stop restart the sample count at zero, a tempo
 * change rescales the count so that the beat stays put, and a tempo that is not positive changes
 * nothing. The callback test reads from a second thread, to show that the play head can be read
 * while its callback is still running.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "standalone/KWStandalonePlayhead.h"

#include <thread>
#include <vector>

namespace KWStandalonePlayheadTests
{
struct Reported
{
    double bpm;
    juce::int64 timeInSamples;
    bool isPlaying;
};

// An absent tempo or time comes back as -1, a value no test expects, so it fails the comparison
// instead of passing for zero.
Reported report (const KWStandalonePlayhead& playhead)
{
    const auto info = playhead.getPosition();
    EXPECT_TRUE (info.hasValue());
    return { info->getBpm().orFallback (-1.0), info->getTimeInSamples().orFallback (-1), info->getIsPlaying() };
}

TEST (KWStandalonePlayhead, StartsStoppedAtSampleZeroAndCannotBeControlledByTheProcessor)
{
    KWStandalonePlayhead playhead;

    const auto r = report (playhead);
    EXPECT_EQ (r.bpm, 0.0);
    EXPECT_EQ (r.timeInSamples, 0);
    EXPECT_FALSE (r.isPlaying);
    EXPECT_FALSE (playhead.canControlTransport());

    playhead.transportPlay (true);
    EXPECT_FALSE (report (playhead).isPlaying);
}

TEST (KWStandalonePlayhead, PlayAndStopRestartAtSampleZeroAndRepeatsChangeNothing)
{
    KWStandalonePlayhead playhead;
    std::vector<bool> calls;
    playhead.playStateCallback = [&] (bool playing)
    { calls.push_back (playing); };

    playhead.advance (1000);
    EXPECT_EQ (report (playhead).timeInSamples, 1000) << "a stopped transport keeps counting";

    playhead.setPlaying (true);
    EXPECT_EQ (report (playhead).timeInSamples, 0);
    EXPECT_TRUE (report (playhead).isPlaying);

    playhead.advance (512);
    // The transport already plays, so this repeat must neither rewind the 512 samples nor add a
    // second true to calls.
    playhead.setPlaying (true);
    EXPECT_EQ (report (playhead).timeInSamples, 512);

    playhead.setPlaying (false);
    EXPECT_EQ (report (playhead).timeInSamples, 0);
    EXPECT_FALSE (report (playhead).isPlaying);

    EXPECT_EQ (calls, (std::vector<bool> { true, false }));
}

TEST (KWStandalonePlayhead, PlayStateCallbackRunsWithTheTransportFreeForTheAudioThread)
{
    KWStandalonePlayhead playhead;
    // Stays false unless the read on the other thread ends within 20 seconds, so the assertion
    // below also fails if the callback never ran.
    bool blockReadIt = false;
    juce::AudioPlayHead::PositionInfo seen;

    playhead.playStateCallback = [&] (bool)
    {
        // A block starting while the interface handles the change reads the new state at once.
        auto block = std::async (std::launch::async, [&]
                                 { return *playhead.getPosition(); });
        blockReadIt = block.wait_for (std::chrono::seconds (20)) == std::future_status::ready;

        if (blockReadIt)
            seen = block.get();
    };

    playhead.advance (4096);
    playhead.setPlaying (true);
    ASSERT_TRUE (blockReadIt);
    EXPECT_TRUE (seen.getIsPlaying());
    EXPECT_EQ (seen.getTimeInSamples().orFallback (-1), 0);
}

TEST (KWStandalonePlayhead, TempoChangeKeepsTheBeat)
{
    // The expected position is at · oldBpm / newBpm with the fraction dropped: 1001 · 120 / 90 =
    // 1334.67 gives 1334.
    struct Case
    {
        const char* name;
        double oldBpm;
        juce::int64 at;
        double newBpm;
        juce::int64 expected;
    };

    const Case cases[] = {
        { "120 to 60 at 88200", 120.0, 88200, 60.0, 176400 },
        { "90 to 120", 90.0, 1000, 120.0, 750 },
        { "rounds down", 120.0, 1001, 90.0, 1334 },
        { "beyond what a float counts exactly", 120.0, 16777217, 60.0, 33554434 },
        { "after an hour at 44.1 kHz", 100.0, 158760001, 50.0, 317520002 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KWStandalonePlayhead playhead;
        playhead.setTempo (c.oldBpm);
        playhead.advance ((int) c.at);

        playhead.setTempo (c.newBpm);

        EXPECT_EQ (report (playhead).timeInSamples, c.expected);
        EXPECT_EQ (report (playhead).bpm, c.newBpm);
    }
}

TEST (KWStandalonePlayhead, IgnoresATempoThatIsNotPositive)
{
    KWStandalonePlayhead playhead;
    playhead.setTempo (120.0);
    playhead.advance (4410);

    // NaN needs its own case because every ordered comparison with it is false, so a test for bpm
    // <= 0 alone would let it through.
    for (const auto bpm : { 0.0, -60.0, std::numeric_limits<double>::quiet_NaN() })
    {
        playhead.setTempo (bpm);
        EXPECT_EQ (report (playhead).bpm, 120.0);
        EXPECT_EQ (report (playhead).timeInSamples, 4410);
    }
}

} // namespace KWStandalonePlayheadTests
