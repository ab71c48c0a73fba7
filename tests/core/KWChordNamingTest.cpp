/*
 * Checks how a chord setting becomes pitch classes and then a name. The chord type's row and the
 * scale decide which pitches sound; these are reduced to the lowest one's pitch class and the
 * intervals above it, and the resulting set is looked up among the known chord types. Where one
 * set fits several names the lowest note decides, and between two types on the same root the order
 * of the lookup table. The cases build their chords through one helper and carry a name that is
 * traced, so a failure tells which row broke.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/KWChordNaming.h"
#include "core/KWTheoryTables.h"

namespace KWChordNamingTests
{
// Filled by position, so the order of the members is part of every case below. The voice list does
// not own its numbers: they live only as long as the object the braces initialise, so a setup must
// not be copied to outlive it.
struct ChordSetup
{
    int root = 0;
    int chord = 0;
    int scale = 0;
    int note = 60;
    int absolute = 1;
    std::initializer_list<int> voices;
};

// Fields are narrowed to one byte, so 0 to 255 pass through unchanged, which lets a test store
// rows beyond the tables. Each voice number indexes the inversions unchecked and must be below
// KWChord::numVoices; voices not listed stay disabled.
KWChord makeChord (const ChordSetup& setup)
{
    KWChord chord;
    chord.root = (std::uint8_t) setup.root;
    chord.chord = (std::uint8_t) setup.chord;
    chord.scale = (std::uint8_t) setup.scale;
    chord.note = (std::uint8_t) setup.note;
    chord.absolute = (std::uint8_t) setup.absolute;

    for (const auto voice : setup.voices)
        chord.inversions[(std::size_t) voice].enabled = 1;

    return chord;
}

TEST (KWChordNaming, NamesChordsByTheNotesTheySound)
{
    struct Case
    {
        const char* name;
        ChordSetup setup;
        const char* expected;
    };

    // The second row traced: note 57 is A, and the type adds 60, 64 and 67, giving classes 9, 0, 4
    // and 7. That set is both Am7 and Cmaj6; the lowest note is A, so Am7 wins. With 60 lowest,
    // the third row gets Cmaj6 from the same set.
    const Case cases[] = {
        { "major triad", { 0, 0, 0, 60, 1, { 0, 1, 2 } }, "Cmaj" },
        { "A C E G: the lowest note A wins over C6", { 9, 7, 0, 57, 1, { 0, 1, 2, 3 } }, "Am7" },
        { "the same notes with C lowest", { 0, 1, 0, 60, 1, { 0, 1, 2, 3 } }, "Cmaj6" },
        { "minor six: row 6 before row 44", { 0, 6, 0, 60, 1, { 0, 1, 2, 3 } }, "Cm6" },
        { "diminished seventh: every note could be root, the lowest wins", { 0, 18, 0, 60, 1, { 0, 1, 2, 3 } }, "Cdim7" },
        { "augmented on G#: the lowest wins", { 8, 12, 0, 56, 1, { 0, 1, 2 } }, "G#aug" },
        { "two pitch classes match no type: the lowest note", { 0, 0, 0, 60, 1, { 0, 1 } }, "C" },
        { "no voice enabled", { 0, 0, 0, 60, 1, {} }, "" },
        { "the major scale pulls the minor third down to D", { 0, 4, 1, 60, 1, { 0, 1, 2 } }, "Csus2" },
        { "relative to the root", { 2, 0, 0, 60, 0, { 0, 1, 2 } }, "Dmaj" },
        { "a repeated pitch class is dropped", { 0, 3, 1, 60, 1, { 0, 1, 2, 3, 4 } }, "Cmaj9" },
        { "only voices above the type's note count: no notes, no name", { 0, 0, 0, 60, 1, { 3, 4 } }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (KWChordNaming::getChordName (makeChord (c.setup)), juce::String (c.expected));
    }
}

// With the octaves applied, the first voice would move from 57 to 69 and the third from 64 to 52,
// making E the lowest note. The name stays Am7, so the lowest note is chosen without them.
TEST (KWChordNaming, InversionOctavesNeverChangeTheName)
{
    auto chord = makeChord ({ 9, 7, 0, 57, 1, { 0, 1, 2, 3 } });
    chord.inversions[0].octave = 1;
    chord.inversions[2].octave = -1;
    chord.inversions[3].octave = 1;

    EXPECT_EQ (KWChordNaming::getChordName (chord), "Am7");
}

TEST (KWChordNaming, ReducesChordsThroughTheScaleIncludingNotesBelowTheRoot)
{
    struct Case
    {
        const char* name;
        ChordSetup setup;
        int root;
        std::vector<int> intervals;
    };

    // The major case on A traced: pitches 0, 4 and 7 lie -9, -5 and -2 from A, which are degrees
    // 3, 7 and 10. The scale pulls 3 to 2 and 10 to 9, giving pitches -1, 4 and 6. The lowest is
    // class 11, and the others stand 5 and 7 above it.
    const Case cases[] = {
        { "major: minor third pulled down", { 0, 4, 1, 60, 1, { 0, 1, 2 } }, 0, { 0, 2, 7 } },
        { "major: chromatic notes kept in place", { 0, 2, 1, 60, 1, { 0, 1, 2, 3 } }, 0, { 0, 4, 7, 11 } },
        { "pentatonic pulls the root up a semitone", { 0, 0, 5, 60, 1, { 0, 1, 2 } }, 1, { 0, 2, 5 } },
        { "harmonic minor maps 9 to 8", { 0, 1, 3, 60, 1, { 0, 1, 2, 3 } }, 0, { 0, 3, 7, 8 } },
        { "harmonic minor maps 11 to 11", { 0, 2, 3, 60, 1, { 0, 1, 2, 3 } }, 0, { 0, 3, 7, 11 } },
        { "major on A below its root pitch: -1, 4, 6", { 9, 0, 1, 0, 1, { 0, 1, 2 } }, 11, { 0, 5, 7 } },
        { "pentatonic on D below its root pitch", { 2, 0, 5, 0, 1, { 0, 1, 2 } }, 0, { 0, 3, 8 } },
        { "harmonic minor on B below its root pitch: -1, 4, 6, 10", { 11, 1, 3, 0, 1, { 0, 1, 2, 3 } }, 11, { 0, 5, 7, 11 } },
        { "no enabled voice", { 0, 0, 0, 60, 1, {} }, 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto notes = KWChordNaming::getChordNotes (makeChord (c.setup));
        EXPECT_EQ (notes.root, c.root);
        EXPECT_EQ (std::vector<int> (notes.intervals.begin(), notes.intervals.end()), c.intervals);
    }
}

// The C++ remainder of -1 by 12 is -1, which is no pitch class; rounding down instead gives 11,
// the B expected here.
TEST (KWChordNaming, NoteBelowTheRootIsNamedFromItsFlooredPitchClass)
{
    // Pitches -1, 4 and 6: B E F#, which is also E sus2; the lowest note B wins.
    EXPECT_EQ (KWChordNaming::getChordName (makeChord ({ 9, 0, 1, 0, 1, { 0, 1, 2 } })), "Bsus4");
}

TEST (KWChordNaming, LookupHoldsEveryRootAndTypeInInsertionOrder)
{
    const auto& lookup = KWChordNaming::getChordLookup();
    EXPECT_EQ ((int) lookup.size(), KWChordNaming::lookupSize);
    // Two calls return the same object, so the table is shared and not rebuilt for each query.
    EXPECT_EQ (&lookup, &KWChordNaming::getChordLookup());

    struct Case
    {
        const char* name;
        std::uint32_t key;
        std::vector<std::pair<int, int>> entries; // root, row
    };

    // One bit per pitch class, as the lookup's keys are made: 0, 4, 7 and 9 give 1 + 16 + 128 +
    // 512 = 657.
    const auto bits = [] (std::initializer_list<int> classes)
    {
        std::uint32_t key = 0;
        for (const auto pc : classes)
            key |= 1u << pc;
        return key;
    };

    // The order of the entries is compared too, because naming depends on it: rows 6 and 44 share
    // both the root C and the key, so the lowest note cannot choose between them and the earlier
    // entry gives Cm6.
    const Case cases[] = {
        { "C E G A", bits ({ 0, 4, 7, 9 }), { { 0, 1 }, { 9, 7 } } },
        { "C Eb G A", bits ({ 0, 3, 7, 9 }), { { 0, 6 }, { 0, 44 }, { 9, 21 } } },
        { "C Eb Gb A", bits ({ 0, 3, 6, 9 }), { { 0, 18 }, { 3, 18 }, { 6, 18 }, { 9, 18 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::pair<int, int>> found;
        const auto range = lookup.equal_range (c.key);
        for (auto it = range.first; it != range.second; ++it)
            found.emplace_back (it->second.root, it->second.chordType);
        EXPECT_EQ (found, c.entries);
    }
}

TEST (KWChordNaming, IdentifyAndLookupReportWhatTheyFound)
{
    const auto& lookup = KWChordNaming::getChordLookup();
    std::int32_t root = -1, chordType = -1;

    EXPECT_TRUE (KWChordNaming::identifyChord (lookup, makeChord ({ 9, 7, 0, 57, 1, { 0, 1, 2, 3 } }), root, chordType));
    EXPECT_EQ (root, 9);
    EXPECT_EQ (chordType, 7);

    EXPECT_FALSE (KWChordNaming::identifyChord (lookup, makeChord ({ 0, 0, 0, 60, 1, {} }), root, chordType));

    // A false result leaves the name alone: two classes match no type, and getChordName falls back
    // to the lowest note for the same chord. A chord without notes is a success with an empty
    // name.
    juce::String name ("untouched");
    EXPECT_FALSE (KWChordNaming::lookupChordName (lookup, makeChord ({ 0, 0, 0, 60, 1, { 0, 1 } }), name));
    EXPECT_EQ (name, "untouched");
    EXPECT_TRUE (KWChordNaming::lookupChordName (lookup, makeChord ({ 0, 0, 0, 60, 1, {} }), name));
    EXPECT_EQ (name, "");

    // The pentatonic scale moves the root from 0 to 1, so the name follows the sounding note and
    // not the root field.
    EXPECT_EQ (KWChordNaming::getChordRootName (makeChord ({ 0, 0, 5, 60, 1, { 0, 1, 2 } })), "C#");
}

// Row numbers past the end of the tables are read as the last row, so 200 must name the same chord
// as the last type in the last scale.
TEST (KWChordNaming, DamagedChordFieldsAreReadAsTheNearestRow)
{
    auto damaged = makeChord ({ 0, 200, 200, 60, 1, { 0, 1, 2, 3, 4 } });
    const auto lastRows = makeChord ({ 0, numChordTypes - 1, numScales - 1, 60, 1, { 0, 1, 2, 3, 4 } });
    EXPECT_EQ (KWChordNaming::getChordName (damaged), KWChordNaming::getChordName (lastRows));

    // Every field is now out of its usual range, so only the bounds are checked: some notes, a
    // root from 0 to 11 and a name that is not empty.
    damaged.root = 255;
    damaged.absolute = 0;
    damaged.note = 0;
    for (auto& inversion : damaged.inversions)
        inversion.enabled = 77;

    const auto notes = KWChordNaming::getChordNotes (damaged);
    ASSERT_FALSE (notes.intervals.empty());
    EXPECT_TRUE (juce::isPositiveAndBelow (notes.root, 12));
    EXPECT_FALSE (KWChordNaming::getChordName (damaged).isEmpty());
}

} // namespace KWChordNamingTests
