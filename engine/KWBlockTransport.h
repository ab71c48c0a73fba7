#pragma once

#include <cstdint>

#include <juce_core/juce_core.h>

#include "engine/KWNoteScheduler.h"

/** The one follower of the host's transport. At each block's start follow turns the play head's
    report into the block's rate, tempo and position and says once what the host did since the
    last block; the renderer's parts read the block from here and take that answer, and none of
    them decides it again. Audio thread only; never allocates.
*/
struct KWBlockTransport
{
    /** What is read of the play head, with the gaps already filled by the caller: a bpm that is
        not a positive finite number keeps the last valid tempo (120 at first).
    */
    struct HostPosition
    {
        double bpm = 0.0;
        juce::int64 timeInSamples = 0;
        /** The musical position in quarter notes, where hasPpqPosition says the host gave one. */
        double ppqPosition = 0.0;
        bool isPlaying = false;
        bool hasPpqPosition = false;
    };

    /** What the host did between the last block and this one. */
    enum class Motion : std::uint8_t
    {
        /** The transport does not play. */
        stopped,
        /** It plays from this block on. */
        started,
        /** It plays on, and the block's count goes on from where the last block's ended; without
            a musical position also at a new tempo (the count goes on at the new tempo).
        */
        playedOn,
        /** It plays on, and the block's position is taken anew from the host's musical position:
            at a new tempo, or known more finely than the last block knew it. A count the last
            block reached may then stand a step off this block's (recount says how).
        */
        recounted,
        /** It jumped while playing: a loop or a locate. */
        moved
    };

    /** How a whole count at a recounted block's first sample stands to the count that the last
        sample reached.
    */
    enum class Recount : std::uint8_t
    {
        /** The same step. */
        sameStep,
        /** The next one: a boundary fell between the two, and the next step starts here. */
        nextStep,
        /** The one before: the last block ran ahead of the host, and the boundary into the step
            it reached comes again without being a new step.
        */
        stepBack,
        /** Further off: taken as a move. */
        farOff
    };

    /** Host tempi outside this range are held at its nearest end. */
    static constexpr double minimumHostBpm = 1.0;
    static constexpr double maximumHostBpm = 10000.0;

    /** Host positions, in samples, beyond this distance from 0 are held there. */
    static constexpr juce::int64 farthestPosition = (juce::int64) 1 << 48;

    /** The most a host's musical position is taken to be off its exact value, in quarter notes
        (the finest grid hosts commonly keep musical time on; at least a sample). A position this
        close to the sample time is the sample time, rounded the host's way.
    */
    static constexpr double musicalPositionTolerance = 1.0 / 960.0;

    /** At a block's start: takes the play head's report for a block of numSamples. */
    void follow (const HostPosition& position, int numSamples) noexcept;

    /** How a part's whole count at a recounted block's first sample (count) stands to the count
        it reached at the last sample (lastCount).
    */
    static Recount recount (std::int32_t lastCount, std::int32_t count) noexcept;

    bool isPlaying = false;
    double hostBpm = 120.0;
    juce::int64 samplePosition = 0;
    /** The part of a sample by which a musical position lies past samplePosition, 0 <= it < 1;
        0 where the sample time is the position.
    */
    double positionFraction = 0.0;
    double wholeNoteSamples = 0.0;
    KWNoteScheduler::NoteLengths noteLengths {};
    Motion motion = Motion::stopped;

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

private:
    /** The last block as followed: where the next one starts when the host plays on. */
    struct LastBlock
    {
        juce::int64 hostTime = 0;
        juce::int64 position = 0;
        double fraction = 0.0;
        int length = 0;
        double quarter = 0.0;

        juce::int64 nextHostTime() const noexcept { return hostTime + length; }
        juce::int64 nextPosition() const noexcept { return position + length; }
    };

    /** Takes a valid host tempo and its note lengths; whether the tempo changed. */
    bool takeTempo (double bpm) noexcept;
    /** The block's position from the host's sample time and, where it gives one, musical position. */
    void placeBlock (juce::int64 hostTime, double ppqPosition, bool musical, bool playsOn) noexcept;
    /** Bounds the musical offset by one block's report of it (the difference), give or take the
        host's rounding; playsOn: the host plays on at the tempo the offset was taken at.
    */
    void narrowMusicalOffset (double difference, double rounding, bool playsOn) noexcept;
    Motion motionSinceLastBlock (bool wasPlaying, bool tempoChanged, bool musical, juce::int64 hostTime) const noexcept;
    /** Whether a block's musical position, after a change of tempo, lies further from where the
        last block's count carried on to than the change and the host's rounding explain.
    */
    bool movedAcrossTempoChange() const noexcept;

    LastBlock last;

    /** The host's musical position less its sample time, in the block tempo's samples: within
        offsetLow..offsetHigh by every report since the host started, moved or changed tempo, and
        at their middle; held says it is taken.
    */
    double musicalOffset = 0.0;
    double offsetLow = 0.0;
    double offsetHigh = 0.0;
    bool musicalOffsetHeld = false;
};
