/*
 * Checks the conversion between note numbers and frequencies in both directions, from known
 * pitches and a round trip over notes 0 to 127 to the rounding point between two notes and input
 * that has no pitch.
 */
#include "engine/KWPitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace KWPitchTests
{
TEST (Pitch, NotesAndFrequenciesMeetInEqualTemperament)
{
    EXPECT_FLOAT_EQ (KWPitch::noteToFrequency (69), 440.0f);
    EXPECT_FLOAT_EQ (KWPitch::noteToFrequency (81), 880.0f);
    EXPECT_NEAR (KWPitch::noteToFrequency (60), 261.6256f, 1.0e-3f);

    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (KWPitch::frequencyToNote (KWPitch::noteToFrequency (note)), note) << note;

    // Just under and over half a semitone above A4.
    EXPECT_EQ (KWPitch::frequencyToNote (440.0f * std::pow (2.0f, 0.49f / 12.0f)), 69);
    EXPECT_EQ (KWPitch::frequencyToNote (440.0f * std::pow (2.0f, 0.51f / 12.0f)), 70);
    // Note 0 is about 8.18 Hz, so a lower pitch must come out negative and not be held at 0.
    EXPECT_LT (KWPitch::frequencyToNote (7.5f), 0);
}

TEST (Pitch, FrequencyWithoutANoteGivesMinusOne)
{
    for (auto f : { 0.0f, -440.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        EXPECT_EQ (KWPitch::frequencyToNote (f), -1) << f;

    EXPECT_GT (KWPitch::frequencyToNote (std::numeric_limits<float>::max()), 127);
}

} // namespace KWPitchTests
