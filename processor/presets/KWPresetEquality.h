#pragma once

#include "core/KWRhythmicPreset.h"
#include "core/KWValueEquality.h"
#include "processor/presets/KWPadsPreset.h"
#include "processor/presets/KWSequencerPreset.h"
#include "processor/presets/KWSessionPreset.h"

// Session, sequencer and pads presets never compare equal as values, so every store of a
// non-empty list of them notifies; rhythms compare by content.

template <>
struct KWValueEquality<KWSessionPreset> : KWValueNeverEqual
{
};

template <>
struct KWValueEquality<KWSequencerPreset> : KWValueNeverEqual
{
};

template <>
struct KWValueEquality<KWPadsPreset> : KWValueNeverEqual
{
};

template <>
struct KWValueEquality<KWRhythmicPreset>
{
    static bool equal (const KWRhythmicPreset& a, const KWRhythmicPreset& b)
    {
        return a.name == b.name && a.stepsCount == b.stepsCount && a.steps == b.steps;
    }
};
