#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <juce_core/juce_core.h>

#include "core/KWRhythmicPreset.h"

/** One action that a MIDI controller can be mapped to. */
struct KWMidiAction
{
    /** The code the renderer dispatches on; differs from the row from row 10 on. */
    std::uint8_t id;
    /** The name the settings panel shows. */
    juce::String name;
};

/** Number of rows of the built-in tables. */
inline constexpr int numFactoryNotePresets = 18;
inline constexpr int numFactoryRhythmicPresets = 18;
inline constexpr int numMidiActions = 42;

/** The built-in note presets: each an ascending list of scale degrees, 0 = I .. 6 = VII. Rows are
    saved by number, so their order is fixed. Read-only; any thread.
*/
extern const std::vector<std::vector<std::uint8_t>> factoryNotePresets;

/** The built-in rhythms, selected by rhythmicPreset 0..17 (user rhythms follow from 18). Every
    step has length 0. Read-only; any thread.
*/
extern const std::array<KWRhythmicPreset, numFactoryRhythmicPresets> factoryRhythmicPresets;

/** The 42 MIDI-mappable actions; the mapping slots are the rows. Read-only; any thread, the audio
    thread included.
*/
extern const std::array<KWMidiAction, numMidiActions> midiActionTable;
