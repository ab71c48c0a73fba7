/*
 * Fills constant tables of note sets, rhythms and MIDI actions during static initialisation, with
 * two local helpers assembling the rows that need more than a plain list. A static object in
 * another source file must not read them while it is being constructed, as they may still be empty
 * then.
 */
#include "core/KWFactoryTables.h"

// The three tables are defined in this one file so that they are built in this order and
// destroyed in the reverse order at exit.

const std::vector<std::vector<std::uint8_t>> factoryNotePresets {
    { 0, 5, 6 },
    { 0, 3, 6 },
    { 0, 2, 5, 6 },
    { 0, 3, 4 },
    { 0, 3, 4, 5 },
    { 0, 1, 4 },
    { 0, 1, 4, 5 },
    { 0, 2, 3, 4 },
    { 0, 1, 3, 4 },
    { 1, 2, 4, 5 },
    { 0, 2, 4, 5 },
    { 0, 3, 5 },
    { 0, 1, 3, 5 },
    { 0, 2, 3, 5 },
    { 0, 2, 4, 6 },
    { 0, 2, 3 },
    { 2, 3, 4 },
    { 2, 3, 4, 5 },
};

namespace
{
KWRhythmicPreset makeRhythm (const char* name, std::uint8_t stepsCount, std::initializer_list<std::uint8_t> onsets)
{
    KWRhythmicPreset rhythm;
    rhythm.name = name;
    rhythm.stepsCount = stepsCount;

    // Only the onsets get an entry, each with the value 0; a step that is not listed is absent
    // from steps.
    for (auto onset : onsets)
        rhythm.steps.insert ({ onset, std::uint8_t (0) });

    return rhythm;
}

std::array<KWMidiAction, numMidiActions> makeActionTable()
{
    // In these ten rows the number equals the index; the remaining rows stay empty until the loop
    // below fills them.
    std::array<KWMidiAction, numMidiActions> table { {
        { 0, "Global Dice" },
        { 1, "Infinity On/Off" },
        { 2, "Infinity Steps" },
        { 3, "Sequencer Steps" },
        { 4, "Quantization" },
        { 5, "Octave Transpose" },
        { 6, "Inversions Dice" },
        { 7, "Velocity Dice" },
        { 8, "Timing Dice" },
        { 9, "Sequencer Dice" },
    } };

    // Two blocks of 16 follow the fixed rows, at indices 10 to 25 and 26 to 41. Their numbers
    // leave the index behind: k = 0 puts 101 at index 10 and 121 at index 26, so a row cannot be
    // found by using its number as the index.
    for (int k = 0; k < 16; ++k)
    {
        table[(size_t) (10 + k)] = { std::uint8_t (101 + k), "Load Preset " + juce::String (k + 1) };
        table[(size_t) (26 + k)] = { std::uint8_t (121 + k), "Trigger Pad #" + juce::String (k + 1) };
    }

    return table;
}
} // namespace

// Onsets count from 0 and stay below the step count. The first row has zero steps and no onsets,
// so code that divides by stepsCount must handle it separately.
const std::array<KWRhythmicPreset, numFactoryRhythmicPresets> factoryRhythmicPresets {
    makeRhythm ("RANDOM", 0, {}),
    makeRhythm ("STRAIGHT 2", 2, { 0, 1 }),
    makeRhythm ("STRAIGHT 3", 4, { 0, 1, 2 }),
    makeRhythm ("STRAIGHT 4", 4, { 0, 1, 2, 3 }),
    makeRhythm ("STRAIGHT 16", 16, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 }),
    makeRhythm ("ELECTRONICA #1", 32, { 0, 6, 16, 23 }),
    makeRhythm ("ELECTRONICA #2", 32, { 0, 6, 14 }),
    makeRhythm ("POP #1", 32, { 0, 4, 14 }),
    makeRhythm ("POP #2", 32, { 0, 4, 14, 20, 30 }),
    makeRhythm ("INDIE", 32, { 0, 14 }),
    makeRhythm ("FUTURE #1", 32, { 0, 10, 14, 26 }),
    makeRhythm ("FUTURE #2", 32, { 0, 14, 18, 22, 26 }),
    makeRhythm ("EDM #1", 32, { 0, 5, 8, 16, 21, 24 }),
    makeRhythm ("EDM #2", 32, { 0, 6, 14, 22 }),
    makeRhythm ("EDM #3", 32, { 0, 5, 10, 16, 21, 26 }),
    makeRhythm ("COMPLEX", 32, { 0, 1, 4, 7, 10, 16, 17, 20, 23 }),
    makeRhythm ("CRIMSON #1", 32, { 0, 6 }),
    makeRhythm ("CRIMSON #2", 32, { 0, 3, 6, 16, 19, 22 }),
};

const std::array<KWMidiAction, numMidiActions> midiActionTable = makeActionTable();
