/*
 * Checks how a requested tempo reaches the standalone play head, and that a thread reading it gets
 * a tempo and a position that belong together. The first test goes through moveTransport, whose
 * result says whether the tempo is acceptable, not whether anything moved. The second changes the
 * tempo over and over while another thread calls getPosition.
 */
#include <gtest/gtest.h>

#include "helpers/TestPlayHead.h"
#include "standalone/KWStandalonePlayhead.h"
#include "standalone/KWStandaloneTempo.h"

#include <atomic>
#include <thread>

namespace KWStandaloneTempoTests
{
TEST (KWStandaloneTempo, MovesOnlyTheStandalonePlayHeadAndOnlyToAnAcceptableTempo)
{
    KWStandalonePlayhead playhead;
    playhead.setTempo (120.0);
    playhead.advance (44100);

    EXPECT_FALSE (KWStandaloneTempo::moveTransport (&playhead, 5.0));
    EXPECT_EQ (playhead.position.bpm.load(), 120.0);
    EXPECT_EQ (playhead.position.timeInSamples.load(), 44100);

    // Half the tempo needs twice the samples for the same beat: 44100 · 120 / 60 = 88200.
    EXPECT_TRUE (KWStandaloneTempo::moveTransport (&playhead, 60.0));
    EXPECT_EQ (playhead.position.bpm.load(), 60.0);
    EXPECT_EQ (playhead.position.timeInSamples.load(), 88200);

    // A host's play head, or none, is left alone; the tempo is still acceptable.
    TestPlayHead host;
    EXPECT_TRUE (KWStandaloneTempo::moveTransport (&host, 60.0));
    EXPECT_TRUE (KWStandaloneTempo::moveTransport (nullptr, 60.0));
}

TEST (KWStandalonePlayhead, ABlockSeesTempoAndPositionAsOnePair)
{
    KWStandalonePlayhead playhead;
    playhead.setTempo (100.0);
    // 37 · 2^24 samples at 100 bpm are exactly 100 · 2^24 at 37 bpm: the two valid pairs.
    const juce::int64 k = 1 << 24;
    // The product is 620756992, which fits the int that advance takes. Both conversions are exact,
    // so no rounding builds up over the 20000 changes.
    playhead.advance ((int) (37 * k));
    std::atomic<bool> running { true };
    std::atomic<int> inconsistent { 0 };
    std::atomic<int> reads { 0 };

    std::thread audio ([&]
                       {
        // The minimum of 1000 reads keeps the thread going even if the tempo loop ends before it
        // has really started.
        while (running.load() || reads.load() < 1000)
        {
            const auto info = playhead.getPosition();
            const auto bpm = *info->getBpm();
            const auto time = *info->getTimeInSamples();

            if (! ((bpm == 100.0 && time == 37 * k) || (bpm == 37.0 && time == 100 * k)))
                ++inconsistent;

            ++reads;
        } });

    for (int i = 0; i < 20000; ++i)
        playhead.setTempo (i % 2 == 0 ? 37.0 : 100.0);

    running.store (false);
    audio.join();
    EXPECT_EQ (inconsistent.load(), 0);
    EXPECT_GE (reads.load(), 1000);
}

} // namespace KWStandaloneTempoTests
