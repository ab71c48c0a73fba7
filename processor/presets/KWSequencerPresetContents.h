#pragma once

#include <cstdint>

#include <juce_core/juce_core.h>

#include "core/KWChord.h"

/** The decoded body of a sequencer preset ("SequencerPreset"): the sequencer's settings and both
    chord patterns. The defaults are those of a body whose attributes are all missing.
*/
struct KWSequencerPresetContents
{
    KWSequencerPresetContents() noexcept
    {
        noteProgression.notes.reset();
        noteProgression.order.clear();
    }

    bool sequencerEnabled = true;
    std::int32_t globalOctave = 0;
    juce::Range<int> activeRange;
    std::int32_t steps = 1;
    bool linear = false;
    KWNoteLength stepLength = KWNoteLength::sixteenth;
    std::int32_t rhythmicPreset = 0;
    KWNoteProgression noteProgression;
    std::int32_t notePreset = -1;
    std::int32_t chordsCount = 4;
    bool infinityEnabled = false;
    std::int32_t infinitySteps = 1;
    bool robotEnabled = true;
    KWChordList64 zadurOzazid;
    bool humanEnabled = true;
    KWChordList64 humanChords;
};
