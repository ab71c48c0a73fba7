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
    /** The part of a sample by which a musical position lies past samplePosition, 0 <= it < 1;
        0 where the sample time is the position.
    */
    double positionFraction = 0.0;
    double wholeNoteSamples = 0.0;
    KWNoteScheduler::NoteLengths noteLengths {};

    double sampleRate = 44100.0;
    /** Samples of host pre-roll at the block's start, and the samples processed after them. */
    std::int32_t blockStart = 0;
    std::int32_t blockLength = 0;

    /** The length in samples of a note length at the block's tempo; a length out of range (a
        damaged state) is taken as the nearest one.
    */
    double noteLength (KWNoteLength length) const noexcept
    {
        return noteLengths[(size_t) juce::jlimit (0, numNoteLengths - 1, (int) length)];
    }

    /** The step clock's coordinate of output sample t for a step length. */
    double clockCoordinate (int t, double stepLength) const noexcept
    {
        return ((double) (samplePosition + t) + positionFraction) / stepLength;
    }

    /** The first sample after t and before limit whose whole clock step (floor of its coordinate)
        differs from t's, else limit. limit is above t.
    */
    int nextClockStep (int t, int limit, double stepLength) const noexcept;
};
