/*
 * Pins down the music theory tables and the pitch mapping that goes with them. Selected scale and
 * chord rows are compared in full, loops check the rules that every row has to keep, and
 * mapPitchToScale is tried on single pitches. Rows are addressed by position, so inserting or
 * reordering rows breaks these checks even when the contents stay the same.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/KWTheoryTables.h"

namespace KWTheoryTablesTests
{
TEST (KWTheoryTables, ScaleRowsSpotChecks)
{
    struct Case
    {
        int row;
        const char* name;
        std::array<std::uint8_t, 12> pitchMap;
    };

    // The index is a semitone above the root and the entry is the semitone it turns into. In
    // Major, index 1 gives 0 and index 3 gives 2, while notes of the scale map to themselves.
    // Pentatonic starts with 1, so there even the root moves.
    const Case cases[] = {
        { 0, "Chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { 1, "Major", { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11 } },
        { 3, "Harmonic Minor", { 0, 0, 2, 3, 3, 5, 5, 7, 7, 8, 11, 11 } },
        { 5, "Pentatonic", { 1, 1, 1, 3, 3, 6, 6, 6, 8, 8, 10, 10 } },
        { 21, "Double Harmonic", { 0, 1, 1, 1, 4, 5, 5, 7, 8, 8, 8, 10 } },
        { 27, "Balinese", { 0, 1, 1, 3, 3, 3, 7, 8, 8, 8, 8, 8 } },
        { 34, "H Gypsy Persian", { 0, 1, 1, 1, 4, 5, 5, 7, 8, 8, 8, 11 } },
        { 39, "Six Tone Symetrical", { 0, 1, 1, 1, 4, 5, 5, 5, 8, 9, 9, 9 } },
        { 41, "Wholetone", { 0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_STREQ (scaleTable[(size_t) c.row].name, c.name);
        EXPECT_EQ (scaleTable[(size_t) c.row].pitchMap, c.pitchMap);
    }
}

TEST (KWTheoryTables, ChordTypeRowsSpotChecks)
{
    struct Case
    {
        int row;
        const char* name;
        const char* shortName;
        int noteCount;
        std::array<std::uint8_t, 5> intervals;
    };

    // Only the first noteCount intervals belong to the chord and the rest is zero padding, as in
    // 0, 4, 7, 0, 0 with three notes. An interval may pass the octave, like the 14 in 6add9.
    const Case cases[] = {
        { 0, "Major Scale", "maj", 3, { 0, 4, 7, 0, 0 } },
        { 5, "Minor/Major7", "M7", 4, { 0, 3, 7, 11, 0 } },
        { 15, "Augmented7(7#5)", "aug7", 4, { 0, 4, 8, 10, 0 } },
        { 21, "HalfDiminished7(m7b5)", "m7b5", 4, { 0, 3, 6, 10, 0 } },
        { 32, "6add9", "6/9", 5, { 0, 4, 7, 9, 14 } },
        { 44, "mMaj7add13#Suspended", "mM13", 4, { 0, 3, 7, 9, 0 } },
        { 51, "Maj9Sus4", "M9sus4", 5, { 0, 5, 7, 11, 14 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& type = chordTypeTable[(size_t) c.row];
        EXPECT_STREQ (type.name, c.name);
        EXPECT_STREQ (type.shortName, c.shortName);
        EXPECT_EQ (type.noteCount, c.noteCount);
        EXPECT_EQ (type.intervals, c.intervals);
    }
}

TEST (KWTheoryTables, EveryRowIsWellFormed)
{
    for (const auto& scale : scaleTable)
    {
        SCOPED_TRACE (scale.name);
        // Together with the order checked below, which never falls, this limit on the last entry
        // keeps the other eleven at 11 or less too.
        EXPECT_LE (scale.pitchMap[11], 11);
        for (size_t k = 1; k < 12; ++k)
            EXPECT_GE (scale.pitchMap[k], scale.pitchMap[k - 1]);
    }

    for (const auto& type : chordTypeTable)
    {
        SCOPED_TRACE (type.name);
        // Asserted, because the count is used as an index below: 0 would make noteCount - 1u wrap
        // to a huge number, and more than 5 would run off the interval array.
        ASSERT_GE (type.noteCount, 3);
        ASSERT_LE (type.noteCount, 5);
        EXPECT_EQ (type.intervals[0], 0);
        for (size_t i = 1; i < type.noteCount; ++i)
            EXPECT_GT (type.intervals[i], type.intervals[i - 1]);
        EXPECT_LE (type.intervals[type.noteCount - 1u], 17);
    }
}

TEST (KWTheoryTables, NamesAndFractions)
{
    const char* const notes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const char* const lengths[] = { "1/1", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64" };
    // A triplet lasts two thirds of the plain length, so 1/2T is 1/3 and 1/4T is 1/6.
    const double denominators[] = { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64 };
    const char* const octaves[] = { "-24", "-12", "0", "12", "24" };
    const char* const arps[] = { "RANDOM", "UP", "DOWN", "UP & DOWN", "DOWN & UP", "ALL (CHORD)" };

    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_STREQ (noteNames[i], notes[i]);
        EXPECT_STREQ (noteLengthNames[i], lengths[i]);
        // Compared exactly, so a shortened decimal such as 0.333 for 1/3 would fail.
        EXPECT_EQ (noteLengthFractions[i], 1.0 / denominators[i]);
    }

    for (size_t i = 0; i < 5; ++i)
        EXPECT_STREQ (octaveShiftNames[i], octaves[i]);

    for (size_t i = 0; i < 6; ++i)
        EXPECT_STREQ (arpeggiatorModeNames[i], arps[i]);
}

TEST (KWTheoryTables, MapPitchToScale)
{
    struct Case
    {
        const char* name;
        int pitch, root, scale, expected;
    };

    // The distance from the root, taken within one octave, goes through the scale row. For 63 on
    // root 2 it is 61 mod 12 = 1, which Major turns into 0, giving 62. For 61 it is 59 mod 12 =
    // 11, which stays 11. Pitch 1 lies below root 2, so its distance of -1 has to count as 11 in
    // the octave beneath.
    const Case cases[] = {
        { "major on C: 60", 60, 0, 1, 60 },
        { "major on C: 61", 61, 0, 1, 60 },
        { "major on C: 62", 62, 0, 1, 62 },
        { "major on C: 63", 63, 0, 1, 62 },
        { "major on C: 64", 64, 0, 1, 64 },
        { "major on D: 63", 63, 2, 1, 62 },
        { "major on D: 61 stays, eleven above the D below", 61, 2, 1, 61 },
        { "pentatonic pulls the root up", 60, 0, 5, 61 },
        { "chromatic leaves 0", 0, 0, 0, 0 },
        { "chromatic leaves 127", 127, 5, 0, 127 },
        { "below the root", 1, 2, 1, 1 },
        { "scale row past the end is the last row", 61, 0, 200, 60 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (KWTheory::mapPitchToScale (c.pitch, c.root, c.scale), c.expected);
    }
}

TEST (KWTheoryTables, MinorSixAndSuspendedRowShareTheirPitchClasses)
{
    // Reducing the intervals modulo 12 into a set removes order and octave. Row 44 gives 0, 3, 7
    // and 9 and row 6 must give the same, so the pitch classes alone cannot tell these two chords
    // apart.
    const auto classes = [] (const KWChordType& type)
    {
        std::set<int> result;
        for (size_t i = 0; i < type.noteCount; ++i)
            result.insert (type.intervals[i] % 12);
        return result;
    };

    EXPECT_EQ (classes (chordTypeTable[6]), classes (chordTypeTable[44]));
}

} // namespace KWTheoryTablesTests
