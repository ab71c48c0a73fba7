#pragma once

#include <vector>

#include "core/KWRhythmicPreset.h"
#include "processor/KWPadsPreset.h"
#include "processor/KWSequencerPreset.h"
#include "processor/KWSessionPreset.h"

/** The four lists of the presets file, in list order. */
struct KWPresetsContents
{
    std::vector<KWSessionPreset> sessions;
    std::vector<KWSequencerPreset> sequencers;
    std::vector<KWPadsPreset> pads;
    std::vector<KWRhythmicPreset> rhythms;
};
