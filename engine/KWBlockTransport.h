#pragma once

#include <cstdint>

#include <juce_core/juce_core.h>

#include "engine/KWNoteScheduler.h"

/** The block's rate, tempo and host time as the renderer read them at the block's start; its
    parts read them from here. Audio thread only.
*/
struct KWBlockTransport
{
    bool isPlaying = false;
    double hostBpm = 120.0;
    juce::int64 samplePosition = 0;
    double wholeNoteSamples = 0.0;
    KWNoteScheduler::NoteLengths noteLengths {};

    double sampleRate = 44100.0;
    /** Samples of host pre-roll at the block's start, and the samples processed after them. */
    std::int32_t blockStart = 0;
    std::int32_t blockLength = 0;

    /** The step clock's coordinate of output sample t for a step length. */
    double clockCoordinate (int t, double stepLength) const noexcept
    {
        return (double) (samplePosition + t) / stepLength;
    }
};
