/*
 * Pins the defaults and the equality of the plain chord data, and the rule by which a note
 * progression keeps its order in step with its set of keys. The set says which of the twelve keys
 * are chosen and the order says how they are played; setNotes changes both, keeping chosen keys in
 * place and appending new ones.
 */
#include <gtest/gtest.h>

#include "core/KWChord.h"

namespace KWChordTests
{
TEST (KWChord, DefaultHasVelocities100EighthArpAbsoluteAndEverythingElseZero)
{
    const KWChord chord;

    for (int v = 0; v < KWChord::numVoices; ++v)
    {
        SCOPED_TRACE (v);
        EXPECT_EQ (chord.inversions[(size_t) v].enabled, 0);
        EXPECT_EQ (chord.inversions[(size_t) v].octave, 0);
        EXPECT_EQ (chord.velocities[(size_t) v], 100);
        EXPECT_EQ (chord.timings[(size_t) v], 0);
        EXPECT_EQ (chord.syncTimings[(size_t) v], 0);
    }

    EXPECT_EQ (chord.mode, KWChordMode::arp);
    EXPECT_EQ (chord.arpeggiatorMode, KWArpeggiatorMode::random);
    EXPECT_EQ (chord.arpeggiatorNoteLength, KWNoteLength::eighth);
    // The number itself is pinned as well as the name, so inserting an enumerator before this one
    // is noticed.
    EXPECT_EQ ((int) chord.arpeggiatorNoteLength, 5);
    EXPECT_EQ (chord.absolute, 1);
    EXPECT_EQ (chord.note, 0);
    EXPECT_EQ (chord.steps, 0);
    EXPECT_EQ (chord.firstStep, 0);
    // Adding the fields lets one check cover them: as long as none is negative, a sum of 0 means
    // that each is 0.
    EXPECT_EQ (chord.root + chord.scale + chord.chord + chord.arpeggiatorSwing, 0);
    EXPECT_EQ (chord.inversionsInfinity + chord.inversionsLock + chord.velocitiesInfinity + chord.velocitiesLock
                   + chord.timingsInfinity + chord.timingsLock + chord.arpeggiatorModeInfinity
                   + chord.arpeggiatorNoteLengthTrigger + chord.syncTimingsInfinity + chord.syncTimingsLock,
               0);
}

TEST (KWChord, EnumerationsAreOneByte)
{
    // These are checked while compiling, so a wrong size or capacity stops the build before the
    // test can run.
    static_assert (sizeof (KWChordMode) == 1 && sizeof (KWArpeggiatorMode) == 1 && sizeof (KWNoteLength) == 1);
    static_assert (KWChordList64::static_capacity == 64 && KWChordList16::static_capacity == 16);
    SUCCEED();
}

TEST (KWNoteProgression, DefaultSelectsZeroFiveSeven)
{
    const KWNoteProgression progression;
    // Keys 0, 5 and 7 as bits: 1 + 32 + 128 = 161.
    EXPECT_EQ (progression.notes.to_ulong(), 161u);
    EXPECT_EQ (progression.order, (KWNoteProgression::Order { 0, 5, 7 }));
    EXPECT_FALSE (progression.randomize);
}

TEST (KWNoteProgression, SetNotesKeepsOrderOfKeptKeysAndAppendsNewOnesAscending)
{
    struct Case
    {
        const char* name;
        KWNoteProgression::Order before;
        std::bitset<12> notes;
        KWNoteProgression::Order after;
    };

    // In a bitset string the rightmost digit is key 0, so the first row selects 0, 2 and 7: from
    // 7, 0, 5 the 5 leaves, 7 and 0 stay in that order, and 2 is appended. In the last row 32
    // entries fill the order; key 0 is selected, so all its repeats stay and keys 1 to 11 find no
    // room, though the mask still takes them.
    const Case cases[] = {
        { "kept keys keep their place", { 7, 0, 5 }, std::bitset<12> ("000010000101"), { 7, 0, 2 } },
        { "empty set empties the order", { 0, 5, 7 }, std::bitset<12>(), {} },
        { "all keys on the default", { 0, 5, 7 }, std::bitset<12> ("111111111111"), { 0, 5, 7, 1, 2, 3, 4, 6, 8, 9, 10, 11 } },
        { "same set leaves the order", { 7, 5, 0 }, std::bitset<12> (161), { 7, 5, 0 } },
        { "entries outside 0..11 leave", { 12, 0, -3, 31, 5 }, std::bitset<12> (161), { 0, 5, 7 } },
        { "a full order takes no more keys",
          KWNoteProgression::Order (32, 0),
          std::bitset<12> ("111111111111"),
          KWNoteProgression::Order (32, 0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KWNoteProgression progression;
        progression.order = c.before;
        progression.setNotes (c.notes);
        EXPECT_EQ (progression.notes, c.notes);
        EXPECT_EQ (progression.order, c.after);
    }
}

// Each copy differs from the default in one part only, so a comparison that skipped that part
// would fail here.
TEST (KWNoteProgression, EqualityComparesMaskOrderAndFlag)
{
    const KWNoteProgression a;
    auto reordered = a;
    reordered.order = { 5, 0, 7 };
    auto shorter = a;
    shorter.order.pop_back();
    auto randomized = a;
    randomized.randomize = true;
    auto otherMask = a;
    otherMask.notes.set (1);

    EXPECT_EQ (a, KWNoteProgression());
    EXPECT_NE (a, reordered);
    EXPECT_NE (a, shorter);
    EXPECT_NE (a, randomized);
    EXPECT_NE (a, otherMask);
}

TEST (KWKeyBitset, EqualityIsMemberWise)
{
    KWKeyBitset a, b;
    EXPECT_EQ (a, b);
    b.soundingNotes.set (127);
    EXPECT_NE (a, b);
    // Both sets now hold 127, which leaves the trigger key as the only difference.
    a.soundingNotes.set (127);
    a.triggerKeys.set (60);
    EXPECT_NE (a, b);
}

} // namespace KWChordTests
