#pragma once

#include "core/KWChord.h"
#include "core/KWRandom.h"
#include "core/KWSequencerModel.h"

/** A small sequencer state for tests of what reads both patterns. */
namespace PatternChords
{
/** A 4-step chord from firstStep on note, root 9, velocities 50 to 54 with their lock on. */
inline KWChord patternChord (int firstStep, int note)
{
    KWChord chord;
    chord.firstStep = (std::uint8_t) firstStep;
    chord.steps = 4;
    chord.note = (std::uint8_t) note;
    chord.absolute = 0;
    chord.root = 9;
    chord.velocities = { { 50, 51, 52, 53, 54 } };
    chord.velocitiesLock = 1;
    return chord;
}

/** An A minor triad in TIME mode (note 57, chord type 1, three voices): a chord whose name the
    displays show.
*/
inline KWChord minorTriad()
{
    KWChord c;
    c.mode = KWChordMode::time;
    for (int v = 0; v < 3; ++v)
        c.inversions[(size_t) v].enabled = 1;
    c.note = 57;
    c.chord = 1;
    return c;
}

/** Seeds the calling thread's random with 4321 and fills the patterns, notifying: generated
    chords on steps 0 and 4 (notes 60, 62), user chords on steps 8, 12 and 16 (notes 64, 65, 67).
*/
inline void seedAndFill (KWSequencerModel& sequencer)
{
    using KWWriteFlags::notifyOnly;
    getThreadRandom().setSeed (4321);
    sequencer.zadurOzazid.setValue (KWChordList64 { patternChord (0, 60), patternChord (4, 62) }, notifyOnly);
    sequencer.humanChords.setValue (KWChordList64 { patternChord (8, 64), patternChord (12, 65), patternChord (16, 67) }, notifyOnly);
}
} // namespace PatternChords
