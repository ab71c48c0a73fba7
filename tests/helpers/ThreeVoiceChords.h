#pragma once

#include "core/KWChord.h"

/** Three-voice "TIME" chords for the pads and the sequencer grid, shared by their tests and their
    snapshots.
*/
namespace ThreeVoiceChords
{
/** A chord whose three voices start at once, on the given note, from firstStep over the given
    steps (a pad's chord has its pad's number as first step and no steps).
*/
inline KWChord chordAt (int firstStep, int steps, int note = 60, int chordType = 0)
{
    KWChord c;
    c.mode = KWChordMode::time;
    for (int v = 0; v < 3; ++v)
        c.inversions[(size_t) v].enabled = 1;
    c.note = (std::uint8_t) note;
    c.chord = (std::uint8_t) chordType;
    c.firstStep = (std::uint8_t) firstStep;
    c.steps = (std::uint8_t) steps;
    return c;
}

/** A three-voice chord starting all its voices at once, numbered as the given pad. */
inline KWChord padChord (int pad, int note = 60)
{
    return chordAt (pad, 0, note);
}
} // namespace ThreeVoiceChords
