#include <gtest/gtest.h>

#include <cmath>

#include "engine/KWBlockTransport.h"

namespace KWBlockTransportTests
{
TEST (KWBlockTransport, NoteLengthTakesAnOutOfRangeLengthAsTheNearest)
{
    KWBlockTransport transport;

    for (size_t i = 0; i < transport.noteLengths.size(); ++i)
        transport.noteLengths[i] = 100.0 * (double) (i + 1);

    EXPECT_EQ (transport.noteLength (KWNoteLength::whole), 100.0);
    EXPECT_EQ (transport.noteLength (KWNoteLength::quarter), 400.0);
    EXPECT_EQ (transport.noteLength (KWNoteLength::sixteenth), 800.0);
    EXPECT_EQ (transport.noteLength (KWNoteLength::sixtyFourth), 1200.0);
    EXPECT_EQ (transport.noteLength ((KWNoteLength) 12), 1200.0) << "a damaged state's length";
    EXPECT_EQ (transport.noteLength ((KWNoteLength) 255), 1200.0);
}

/** The first sample after t whose whole step differs from t's, sample by sample. */
int firstChangedSample (const KWBlockTransport& transport, int t, int limit, double stepLength)
{
    const auto current = std::floor (transport.clockCoordinate (t, stepLength));

    for (int s = t + 1; s < limit; ++s)
        if (std::floor (transport.clockCoordinate (s, stepLength)) != current)
            return s;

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

        for (const auto limit : { 2, 100, 4096, 20000 })
            for (int t = 0; t + 1 < limit; t += 1 + limit / 37)
                ASSERT_EQ (transport.nextClockStep (t, limit, c.stepLength), firstChangedSample (transport, t, limit, c.stepLength)) << "t " << t << ", limit " << limit;
    }
}
} // namespace KWBlockTransportTests
