/*
 * Checks how KWBlockTransport keeps time from block to block: the length of a note, the sample at
 * which the next step of a clock begins, and what follow concludes from the host's reports. Step
 * boundaries are compared with a slow search over single samples. For follow, a row of host
 * positions is fed in order into one transport, because each verdict depends on the blocks before
 * it. The last test then measures how far the transport's position strays from the exact one when
 * the host rounds its beats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/KWBlockTransport.h"

namespace KWBlockTransportTests
{
TEST (KWBlockTransport, NoteLengthTakesAnOutOfRangeLengthAsTheNearest)
{
    KWBlockTransport transport;

    // Each entry gets its own value, so the result tells which one was read: quarter gives 400,
    // the entry at index 3.
    for (size_t i = 0; i < transport.noteLengths.size(); ++i)
        transport.noteLengths[i] = 100.0 * (double) (i + 1);

    EXPECT_EQ (transport.noteLength (KWNoteLength::whole), 100.0);
    EXPECT_EQ (transport.noteLength (KWNoteLength::quarter), 400.0);
    EXPECT_EQ (transport.noteLength (KWNoteLength::sixteenth), 800.0);
    EXPECT_EQ (transport.noteLength (KWNoteLength::sixtyFourth), 1200.0);
    // 12 is one past sixtyFourth at index 11, so the lookup has to clamp before it indexes the
    // array.
    EXPECT_EQ (transport.noteLength ((KWNoteLength) 12), 1200.0) << "a damaged state's length";
    EXPECT_EQ (transport.noteLength ((KWNoteLength) 255), 1200.0);
}

/** The first sample after t whose whole step differs from t's, sample by sample. */
int firstChangedSample (const KWBlockTransport& transport, int t, int limit, double stepLength)
{
    // floor also works before time 0, where truncation would merge the steps on either side of
    // zero into one.
    const auto current = std::floor (transport.clockCoordinate (t, stepLength));

    for (int s = t + 1; s < limit; ++s)
        if (std::floor (transport.clockCoordinate (s, stepLength)) != current)
            return s;

    // Without a change inside the block the answer is limit itself, and nextClockStep has to agree
    // on that too.
    return limit;
}

TEST (KWBlockTransport, NextClockStepIsTheFirstSampleOfTheNextStep)
{
    struct Case
    {
        const char* name;
        juce::int64 samplePosition;
        double stepLength;
        double positionFraction = 0.0;
    };

    // Whole and fractional step lengths (a sixteenth at 120 bpm and 44.1 kHz is 5512.5 samples;
    // a 1/64 triplet at 999 bpm and 44.1 kHz about 110), from host time 0, just before a
    // boundary, far from 0, in the pre-roll and at musical positions between two samples (a
    // sixteenth at 140 bpm and 48 kHz is 5142.857 samples).
    const Case cases[] = {
        { "whole steps from 0", 0, 64.0 },
        { "half-sample steps", 0, 5512.5 },
        { "short fractional steps", 0, 110.36 },
        { "one sample before a boundary", 5511, 5512.5 },
        { "far from host time 0", (juce::int64) 1 << 40, 1837.5 },
        { "pre-roll", -700, 256.0 },
        { "steps of one sample", 17, 1.0 },
        { "a musical position between samples", 82285, 5142.857142857143, 0.714285714 },
        { "a musical position just short of a sample", 5511, 5512.5, 0.9999999 },
        { "a musical position in the pre-roll", -700, 256.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KWBlockTransport transport;
        transport.samplePosition = c.samplePosition;
        transport.positionFraction = c.positionFraction;

        // The stride grows with the block, 1 for a limit of 2 and 541 for 20000, which keeps the
        // slow search affordable. t stops short of the last sample, so there is at least one later
        // sample to look at.
        for (const auto limit : { 2, 100, 4096, 20000 })
            for (int t = 0; t + 1 < limit; t += 1 + limit / 37)
                ASSERT_EQ (transport.nextClockStep (t, limit, c.stepLength), firstChangedSample (transport, t, limit, c.stepLength)) << "t " << t << ", limit " << limit;
    }
}
const char* nameOf (KWBlockTransport::Motion motion)
{
    using Motion = KWBlockTransport::Motion;

    // There is no default case, so a compiler can warn when a new Motion has no name here.
    switch (motion)
    {
        case Motion::stopped:
            return "stopped";
        case Motion::started:
            return "started";
        case Motion::playedOn:
            return "playedOn";
        case Motion::recounted:
            return "recounted";
        case Motion::moved:
            return "moved";
    }

    return "?";
}

TEST (KWBlockTransport, FollowSaysOnceWhatTheHostDid)
{
    using Motion = KWBlockTransport::Motion;
    using Position = KWBlockTransport::HostPosition;
    constexpr int blockSize = 1024;

    // 48 kHz: a quarter is 24000 samples at 120 bpm and 32000 at 90. Each case is a row of
    // blocks of 1024; the motion is the last block's.
    const auto at120 = [] (juce::int64 time)
    { return Position { 120.0, time, (double) time / 24000.0, true, true }; };
    // The last flag is false, so the 0.0 before it is no musical position and the transport has
    // the sample time alone to go by.
    const auto sampleTime = [] (double bpm, juce::int64 time)
    { return Position { bpm, time, 0.0, true, false }; };
    // 120 bpm up to quarter 8 (sample 192000), 90 from there on.
    const auto overTheChange = [] (juce::int64 time)
    {
        // The beat runs on across the change while its length in samples does not: time 192512 is
        // quarter 8 + 512 / 32000 = 8.016. At 90 bpm throughout, that beat would be sample 256512,
        // which is why the count has to be set anew.
        const auto quarters = time < 192000 ? (double) time / 24000.0 : 8.0 + (double) (time - 192000) / 32000.0;
        return Position { time < 192000 ? 120.0 : 90.0, time, quarters, true, true };
    };
    const auto roundedTo1920 = [] (Position p)
    {
        // One step of 1/1920 quarter is 12.5 samples at 120 bpm and about 16.7 at 90, so a report
        // may be some 6 or 8 samples off without the host having moved.
        p.ppqPosition = std::round (p.ppqPosition * 1920.0) / 1920.0;
        return p;
    };
    auto stopped = at120 (10240);
    stopped.isPlaying = false;

    // Blocks follow on when the time grows by 1024, as from 9216 to 10240. In the rescaled case
    // 10240 * 4 / 3 is 13653: the jump matches the ratio 120 / 90 and so is no locate. Half a
    // quarter at 90 bpm is 16000 samples, far more than rounding could explain.
    const struct
    {
        const char* name;
        std::vector<Position> blocks;
        Motion motion;
    } cases[] = {
        { "stopped", { at120 (9216), stopped }, Motion::stopped },
        { "started", { stopped, at120 (10240) }, Motion::started },
        { "played on", { at120 (9216), at120 (10240) }, Motion::playedOn },
        { "played on by the sample time alone", { sampleTime (120.0, 9216), sampleTime (120.0, 10240) }, Motion::playedOn },
        { "a loop's return", { at120 (95232), at120 (0) }, Motion::moved },
        { "a locate by the sample time alone", { sampleTime (120.0, 9216), sampleTime (120.0, 50000) }, Motion::moved },
        { "the sample by which a position derived from the beat may differ", { sampleTime (120.0, 9216), sampleTime (120.0, 10241) }, Motion::playedOn },
        { "a position that does not move", { sampleTime (120.0, 9216), sampleTime (120.0, 9216) }, Motion::playedOn },
        { "a new tempo without a musical position: the count goes on", { sampleTime (120.0, 9216), sampleTime (90.0, 10240) }, Motion::playedOn },
        { "the standalone's transport, rescaled to keep the beat", { sampleTime (120.0, 9216), sampleTime (90.0, 10240 * 4 / 3) }, Motion::playedOn },
        { "a new tempo from the last block's middle", { overTheChange (191488), overTheChange (192512) }, Motion::recounted },
        { "a loop's return across the change", { overTheChange (222976), at120 (0) }, Motion::moved },
        { "a locate across the change by half a quarter", { overTheChange (191488), [&]
                                                            {
                                                                auto p = overTheChange (192512);
                                                                p.ppqPosition += 0.5;
                                                                return p;
                                                            }() },
          Motion::moved },
        { "a rounded position known more finely", { roundedTo1920 (overTheChange (250880)), roundedTo1920 (overTheChange (251904)), roundedTo1920 (overTheChange (252928)) }, Motion::recounted },
        { "a rounded position at one tempo all through", { roundedTo1920 (at120 (9216)), roundedTo1920 (at120 (10240)), roundedTo1920 (at120 (11264)) }, Motion::playedOn },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KWBlockTransport transport;
        transport.sampleRate = 48000.0;

        // The earlier blocks only build up the history; follow overwrites the motion, and the last
        // one is compared.
        for (const auto& block : c.blocks)
            transport.follow (block, blockSize);

        EXPECT_STREQ (nameOf (transport.motion), nameOf (c.motion));
    }
}

TEST (KWBlockTransport, RoundedMusicalPositionIsNarrowedToTheSampleByTheBlocksThatFollow)
{
    // 48 kHz, 120 bpm up to quarter 8 (sample 192000), another tempo from there on; the host
    // reports its musical position rounded to 1/1920 of a quarter, or exact.
    const struct
    {
        double secondBpm;
        int blockSize;
        double ticksPerQuarter; // 0: exact
    } cases[] = {
        { 90.0, 1024, 1920.0 },
        { 90.0, 2048, 1920.0 },
        { 100.0, 1024, 1920.0 },
        { 140.0, 700, 1920.0 },
        { 90.0, 1024, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.secondBpm) + " bpm, blocks of " + juce::String (c.blockSize) + ", ticks " + juce::String (c.ticksPerQuarter));
        // A quarter is 32000 samples at 90 bpm, 28800 at 100 and about 20571 at 140.
        const auto quarter = 60.0 / c.secondBpm * 48000.0;
        const auto quartersAt = [&] (double time)
        { return time < 192000.0 ? time / 24000.0 : 8.0 + (time - 192000.0) / quarter; };
        // Half a tick in samples at the new tempo: the most a rounded report is off.
        const auto halfTick = c.ticksPerQuarter > 0.0 ? 0.5 * quarter / c.ticksPerQuarter : 1.0e-6;

        KWBlockTransport transport;
        transport.sampleRate = 48000.0;
        auto blocksAfterChange = 0;

        // None of the block sizes divides 192000, so the change falls inside a block: with 1024 it
        // is 187.5 blocks in.
        for (juce::int64 time = 0; time < 192000 + 200 * (juce::int64) c.blockSize; time += c.blockSize)
        {
            const auto exact = quartersAt ((double) time);
            const auto reported = c.ticksPerQuarter > 0.0 ? std::round (exact * c.ticksPerQuarter) / c.ticksPerQuarter : exact;
            transport.follow ({ time < 192000 ? 120.0 : c.secondBpm, time, reported, true, true }, c.blockSize);

            // Blocks before the change are fed in but not measured, since the transport needs them
            // as its history.
            if (time < 192000)
                continue;

            // The block's position, in the new tempo's samples, against the host's exact one.
            ++blocksAfterChange;
            // Example at 90 bpm: time 192512 is quarter 8.016, so the whole and the fractional
            // part together should come to 256512.
            const auto off = (double) transport.samplePosition + transport.positionFraction - exact * quarter;
            // At 90 bpm half a tick is 0.5 * 32000 / 1920, about 8.3 samples. This bound holds
            // from the first block on.
            ASSERT_LE (std::abs (off), halfTick) << "block " << blocksAfterChange << " after the change";

            if (blocksAfterChange >= 16)
            {
                // Each rounded report allows a small range of true positions, and blocks that
                // follow on must fit all of these ranges. After 16 blocks what remains is at most
                // one sample.
                ASSERT_LE (std::abs (off), 1.0) << "block " << blocksAfterChange << " after the change";
            }
        }
    }
}
} // namespace KWBlockTransportTests
