#pragma once

#include <vector>

#include "core/KWRhythmicPreset.h"
#include "processor/presets/KWPadsPreset.h"
#include "processor/presets/KWSequencerPreset.h"
#include "processor/presets/KWSessionPreset.h"

/** The four lists of the presets file, in list order. */
struct KWPresetsContents
{
    std::vector<KWSessionPreset> sessions;
    std::vector<KWSequencerPreset> sequencers;
    std::vector<KWPadsPreset> pads;
    std::vector<KWRhythmicPreset> rhythms;
};
