/*
 * Pins how chords compare: a chord is unequal even to itself, so two chord lists count as equal
 * only when both are empty, and writing the same filled list again still reaches the listeners.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/KWChordEquality.h"
#include "core/KWValue.h"

namespace KWChordEqualityTests
{
TEST (KWChordEquality, ChordsNeverCompareEqualSoOnlyEmptyListsAre)
{
    const KWChord chord;

    EXPECT_FALSE (KWValueEquality<KWChord>::equal (chord, chord));
    EXPECT_TRUE (KWValueEquality<KWChordList64>::equal (KWChordList64(), KWChordList64()));
    EXPECT_TRUE (KWValueEquality<KWChordList16>::equal (KWChordList16(), KWChordList16()));
    EXPECT_FALSE (KWValueEquality<KWChordList64>::equal (KWChordList64 (1), KWChordList64 (1)));
    EXPECT_FALSE (KWValueEquality<KWChordList16>::equal (KWChordList16 (2), KWChordList16 (2)));
    EXPECT_FALSE ((KWValueEquality<std::pair<bool, KWChord>>::equal ({ true, chord }, { true, chord })));
}

TEST (KWChordEquality, WritingAnEqualChordListStillNotifies)
{
    // The value outlives its listener.
    KWValue<KWChordList64> pattern;
    struct Recorder : KWListener
    {
        int calls = 0;
    } recorder;

    pattern.connect (&recorder, [&recorder] (const KWChordList64&)
                     { ++recorder.calls; });

    // The pattern starts empty and empty equals empty, so this write is no change and the count
    // stays at 0.
    pattern.setValue ({}, KWValue<KWChordList64>::notify);
    EXPECT_EQ (recorder.calls, 0);

    // Three default chords, written twice: neither write compares equal to the stored list, so
    // both are counted.
    pattern.setValue (KWChordList64 (3), KWValue<KWChordList64>::notify);
    pattern.setValue (KWChordList64 (3), KWValue<KWChordList64>::notify);
    EXPECT_EQ (recorder.calls, 2);
}

} // namespace KWChordEqualityTests
