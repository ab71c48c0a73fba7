#pragma once

#include <array>
#include <cstdint>

#include "core/KWChord.h"

/** The playback copy of one chord pattern: its chords and, for every step, the index of the
    chord that sounds there.
*/
struct KWStepSequence
{
    /** A step on which no chord sounds. */
    static constexpr std::uint8_t noChord = 0xFF;
    static constexpr int numSteps = 64;

    KWChordList64 chords;
    std::array<std::uint8_t, numSteps> stepTable;

    KWStepSequence() noexcept { stepTable.fill (noChord); }
};

/** Whole-pattern edits. None of them allocates or locks; any thread may call them on lists of its
    own.
*/
namespace KWPattern
{
/** Rotates every chord of a pattern by `delta` steps within a sequence of `steps` steps; lengths
    are kept, so a run near the end may reach past the last step. `steps` is taken as at most 64;
    with `steps` below 1 the list is left as it is.
*/
void shiftChordSteps (KWChordList64& list, int steps, int delta) noexcept;

/** Copies a pattern into a playback copy and rebuilds its step table: a chord fills the steps
    from its first step for its length, a later chord of the list wins where runs overlap, and a
    run is cut at the last step. Audio thread: never allocates.
*/
void assignChordList (KWStepSequence& sequence, const KWChordList64& list) noexcept;
} // namespace KWPattern
