/*
 * Checks the two operations on chord patterns: copying a chord list into a sequence together with
 * its step table, and rotating start steps within a sequence. The table gives for each step the
 * index of a chord in the copied list, or noChord, so list and table are only valid as a pair.
 * Rotation changes a list in place and leaves the lengths alone.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/KWStepSequence.h"

namespace KWStepSequenceTests
{
KWChord patternChord (int firstStep, int steps, int note = 60)
{
    KWChord chord;
    chord.firstStep = (std::uint8_t) firstStep;
    chord.steps = (std::uint8_t) steps;
    chord.note = (std::uint8_t) note;
    return chord;
}

// Each pair is a start step and a length. Their order matters, because table entries are positions
// in this list.
KWChordList64 makeList (std::initializer_list<std::pair<int, int>> runs)
{
    KWChordList64 list;
    for (const auto& run : runs)
        list.push_back (patternChord (run.first, run.second));
    return list;
}

std::vector<int> firstSteps (const KWChordList64& list)
{
    std::vector<int> result;
    for (const auto& chord : list)
        result.push_back (chord.firstStep);
    return result;
}

TEST (KWStepSequence, StepTableMapsEachStepToTheChordSoundingThere)
{
    struct Case
    {
        const char* name;
        KWChordList64 list;
        std::vector<std::pair<int, int>> expected; // step, chord index; every other step is empty
    };

    // In the overlap case chord 0 covers steps 2 to 5 and chord 1 then takes step 4, so step 5
    // still belongs to chord 0. In the last case the run ends at 200 + 255 = 455, which eight-bit
    // arithmetic would turn into 199.
    const Case cases[] = {
        { "empty pattern", {}, {} },
        { "a chord of length 0 occupies no step", makeList ({ { 3, 0 } }), {} },
        { "runs", makeList ({ { 0, 2 }, { 5, 1 } }), { { 0, 0 }, { 1, 0 }, { 5, 1 } } },
        { "the later chord wins where runs overlap", makeList ({ { 2, 4 }, { 4, 1 } }), { { 2, 0 }, { 3, 0 }, { 4, 1 }, { 5, 0 } } },
        { "a run past step 63 is cut", makeList ({ { 62, 10 } }), { { 62, 0 }, { 63, 0 } } },
        { "a chord starting past step 63 occupies no step", makeList ({ { 200, 255 } }), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KWStepSequence sequence;
        // Filled with 7 beforehand, so a step that the assignment failed to reset shows up as a
        // stale entry.
        sequence.stepTable.fill (7);
        KWPattern::assignChordList (sequence, c.list);

        EXPECT_EQ (sequence.chords.size(), c.list.size());

        std::array<std::uint8_t, KWStepSequence::numSteps> expected;
        expected.fill (KWStepSequence::noChord);
        for (const auto& entry : c.expected)
            expected[(std::size_t) entry.first] = (std::uint8_t) entry.second;

        EXPECT_EQ (sequence.stepTable, expected);
    }
}

TEST (KWStepSequence, AssignCopiesTheChords)
{
    auto list = makeList ({ { 1, 2 } });
    list[0].note = 67;

    KWStepSequence sequence;
    KWPattern::assignChordList (sequence, list);

    ASSERT_EQ (sequence.chords.size(), 1u);
    EXPECT_EQ (sequence.chords[0].note, 67);
    EXPECT_EQ (sequence.chords[0].firstStep, 1);
}

TEST (KWStepSequence, ShiftRotatesWithinTheSequenceAndKeepsLengths)
{
    struct Case
    {
        const char* name;
        int steps, delta, firstStep, expected;
    };

    // Moving left from 0 needs a true wrap to 31, since the C++ remainder of -1 by 32 is -1. A
    // count of 200 is limited to 64, so 63 + 1 becomes 0 instead of 64.
    const Case cases[] = {
        { "32 steps, right from the last step", 32, 1, 31, 0 },
        { "32 steps, left from the first step", 32, -1, 0, 31 },
        { "32 steps, right in the middle", 32, 1, 10, 11 },
        { "16 steps, right from beyond the end", 16, 1, 40, 9 },
        { "16 steps, left from beyond the end", 16, -1, 40, 7 },
        { "1 step: nothing moves", 1, 1, 0, 0 },
        { "more than 64 steps is taken as 64", 200, 1, 63, 0 },
        { "0 steps: left as it is", 0, 1, 5, 5 },
        { "negative steps: left as it is", -3, -1, 5, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto list = makeList ({ { c.firstStep, 3 } });
        KWPattern::shiftChordSteps (list, c.steps, c.delta);
        EXPECT_EQ (firstSteps (list), std::vector<int> { c.expected });
        EXPECT_EQ (list[0].steps, 3);
    }
}

} // namespace KWStepSequenceTests
