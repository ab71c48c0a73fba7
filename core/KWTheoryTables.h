#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/** One row of scaleTable: entry k of `pitchMap` is the scale pitch (semitones above the root)
    that a pitch k semitones above the root is pulled to.
*/
struct KWScale
{
    const char* name;
    std::array<std::uint8_t, 12> pitchMap;
};

/** One row of chordTypeTable: only the first `noteCount` (3..5) intervals belong to the type. */
struct KWChordType
{
    const char* name;
    const char* shortName;
    std::array<std::uint8_t, 5> intervals;
    std::uint8_t noteCount;
};

// Constant, process-wide tables, safe to read from any thread. Their row numbers are saved in
// states and presets, so the order of the rows never changes.
constexpr int numScales = 42;
constexpr int numChordTypes = 52;
constexpr int numNoteNames = 12;
constexpr int numNoteLengths = 12;
constexpr int numOctaveShifts = 5;
constexpr int numArpeggiatorModes = 6;

extern const std::array<KWScale, numScales> scaleTable;
extern const std::array<KWChordType, numChordTypes> chordTypeTable;
extern const std::array<const char*, numNoteNames> noteNames;
extern const std::array<const char*, numNoteLengths> noteLengthNames;
/** Each note length as a fraction of a whole note. */
extern const std::array<double, numNoteLengths> noteLengthFractions;
/** Labels, in semitones, of the octave shifts -2..+2. */
extern const std::array<const char*, numOctaveShifts> octaveShiftNames;
extern const std::array<const char*, numArpeggiatorModes> arpeggiatorModeNames;

namespace KWTheory
{
/** Pulls a MIDI pitch into a scale built on a root (0..11), the same in every octave; a scale
    row out of range is taken as the nearest row. Any thread; never allocates.
*/
inline int mapPitchToScale (int pitch, int root, int scale) noexcept
{
    const auto row = scale < 0 ? 0 : (scale >= numScales ? numScales - 1 : scale);
    const auto d = pitch - root;
    const auto octave = d >= 0 ? d / 12 : -((11 - d) / 12);
    const auto degree = d - 12 * octave;
    return root + 12 * octave + scaleTable[(std::size_t) row].pitchMap[(std::size_t) degree];
}
} // namespace KWTheory
