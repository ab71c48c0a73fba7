#include "engine/KWBlockTransport.h"

#include <cmath>
#include <tuple>
#include <utility>

namespace
{
/** A position in samples as its whole sample and the part of a sample past it; a position a
    rounding error short of a whole sample is on it.
*/
std::pair<juce::int64, double> splitSamples (double samples) noexcept
{
    auto whole = std::floor (samples);
    auto fraction = samples - whole;

    if (fraction > 1.0 - 1.0e-6)
    {
        whole += 1.0;
        fraction = 0.0;
    }

    return { (juce::int64) whole, fraction };
}

/** The most a musical position at a tempo (its quarter note in samples) is taken to be off. */
double musicalRounding (double quarter) noexcept
{
    return juce::jmax (1.0, KWBlockTransport::musicalPositionTolerance * quarter);
}
} // namespace

void KWBlockTransport::follow (const HostPosition& position, int numSamples) noexcept
{
    const auto wasPlaying = isPlaying;
    const auto tempoChanged = takeTempo (position.bpm);
    isPlaying = position.isPlaying;

    // Positions beyond farthestPosition (over a century at 48 kHz) are held there, so negating
    // them and adding block offsets never overflows.
    const auto hostTime = juce::jlimit (-farthestPosition, farthestPosition, position.timeInSamples);
    const auto musical = position.hasPpqPosition && std::isfinite (position.ppqPosition);
    const auto playsOn = wasPlaying && isPlaying && ! tempoChanged && hostTime == last.nextHostTime();

    placeBlock (hostTime, position.ppqPosition, musical, playsOn);
    motion = motionSinceLastBlock (wasPlaying, tempoChanged, musical, hostTime);
    last = { hostTime, samplePosition, positionFraction, numSamples, noteLength (KWNoteLength::quarter) };

    blockStart = samplePosition < 0 ? (std::int32_t) juce::jmin (-samplePosition, (juce::int64) numSamples) : 0;
    blockLength = numSamples - blockStart;
}

bool KWBlockTransport::takeTempo (double bpm) noexcept
{
    const auto previousBpm = hostBpm;

    // A tempo that is missing, zero, negative or not a number never reaches a division; one far
    // outside any music is held at the nearest usable tempo, so note lengths stay finite and
    // non-zero.
    if (bpm > 0.0 && std::isfinite (bpm))
        hostBpm = juce::jlimit (minimumHostBpm, maximumHostBpm, bpm);

    const auto w = 240.0 / hostBpm * sampleRate;

    if (w != wholeNoteSamples)
    {
        wholeNoteSamples = w;

        for (size_t i = 0; i < noteLengths.size(); ++i)
            noteLengths[i] = noteLengthFractions[i] * w;
    }

    return hostBpm != previousBpm;
}

void KWBlockTransport::placeBlock (juce::int64 hostTime, double ppqPosition, bool musical, bool playsOn) noexcept
{
    samplePosition = hostTime;
    positionFraction = 0.0;

    if (! musical)
    {
        musicalOffsetHeld = false;
        return;
    }

    // The position is the host's musical one in this tempo's samples: the samples played at an
    // earlier tempo are not counted again at this one.
    const auto quarter = noteLength (KWNoteLength::quarter);
    const auto musicalSamples = juce::jlimit ((double) -farthestPosition, (double) farthestPosition, ppqPosition * quarter);

    if (hostTime == 0)
    {
        // A host that gives no sample time: the musical position alone.
        if (ppqPosition != 0.0)
            std::tie (samplePosition, positionFraction) = splitSamples (musicalSamples);

        musicalOffsetHeld = false;
        return;
    }

    // Counted on in samples from the musical offset, so a host's coarser musical clock never
    // makes the steps wander.
    narrowMusicalOffset (musicalSamples - (double) hostTime, musicalRounding (quarter), playsOn);
    const auto [whole, fraction] = splitSamples (musicalOffset);
    samplePosition = juce::jlimit (-farthestPosition, farthestPosition, hostTime + whole);
    positionFraction = fraction;
}

void KWBlockTransport::narrowMusicalOffset (double difference, double rounding, bool playsOn) noexcept
{
    // Each report puts the offset within the host's rounding of its difference. While the host
    // plays on at one tempo the offset stays what it was, so the reports of the blocks that follow
    // narrow it down: a position rounded by the host is followed to the sample once its blocks
    // have fallen on enough different places of its grid. A report that leaves nothing of the
    // earlier bounds (the host moved or changed tempo) takes the offset anew.
    const auto low = difference - rounding;
    const auto high = difference + rounding;

    if (musicalOffsetHeld && playsOn && low <= offsetHigh && high >= offsetLow)
    {
        if (low <= offsetLow && high >= offsetHigh)
            return;

        offsetLow = juce::jmax (offsetLow, low);
        offsetHigh = juce::jmin (offsetHigh, high);
        difference = 0.5 * (offsetLow + offsetHigh);
    }
    else
    {
        offsetLow = low;
        offsetHigh = high;
        musicalOffsetHeld = true;
    }

    // Where the musical position may be the sample time it is: with one tempo all through the
    // position is the sample time and stays it.
    musicalOffset = offsetLow <= 0.0 && 0.0 <= offsetHigh ? 0.0 : difference;
}

KWBlockTransport::Motion KWBlockTransport::motionSinceLastBlock (bool wasPlaying, bool tempoChanged, bool musical, juce::int64 hostTime) const noexcept
{
    if (! isPlaying)
        return Motion::stopped;

    if (! wasPlaying)
        return Motion::started;

    if (tempoChanged)
    {
        // Without a musical position the count goes on at the new tempo (the standalone's
        // transport rescales its position to keep the beat).
        if (! musical)
            return Motion::playedOn;

        return movedAcrossTempoChange() ? Motion::moved : Motion::recounted;
    }

    // A loop or a locate moves the host's sample time other than by the last block's length. Not
    // taken as one: a host whose position does not move at all, and the one sample by which a
    // position derived from the beat may differ.
    const auto next = last.nextPosition();

    if (hostTime != last.nextHostTime() && samplePosition != last.position && std::abs (samplePosition - next) > 1)
        return Motion::moved;

    // A musical position that does not go on exactly from the last block's (its offset narrowed,
    // or a sample time a sample off) is counted anew.
    const auto carriedOn = samplePosition == next && positionFraction == last.fraction;
    return musical && ! carriedOn ? Motion::recounted : Motion::playedOn;
}

bool KWBlockTransport::movedAcrossTempoChange() const noexcept
{
    const auto quarter = noteLength (KWNoteLength::quarter);

    if (! (last.quarter > 0.0))
        return false;

    // In quarter notes: a change inside the last block (a host reports the tempo at a block's
    // start) explains up to the block's length at the difference of the two tempi, and each
    // block's position may be off by the host's rounding; anything further is a loop or a locate.
    const auto carried = ((double) last.nextPosition() + last.fraction) / last.quarter;
    const auto reported = ((double) samplePosition + positionFraction) / quarter;
    const auto explained = (double) last.length * std::abs (1.0 / quarter - 1.0 / last.quarter)
                           + musicalRounding (quarter) / quarter + musicalRounding (last.quarter) / last.quarter + 1.0 / quarter;

    return std::abs (reported - carried) > explained;
}

KWBlockTransport::Recount KWBlockTransport::recount (std::int32_t lastCount, std::int32_t count) noexcept
{
    const auto ahead = (juce::int64) count - (juce::int64) lastCount;

    if (ahead == 0)
        return Recount::sameStep;

    if (ahead == 1)
        return Recount::nextStep;

    return ahead == -1 ? Recount::stepBack : Recount::farOff;
}

int KWBlockTransport::nextClockStep (int t, int limit, double stepLength) const noexcept
{
    const auto current = std::floor (clockCoordinate (t, stepLength));
    const auto changedAt = [&] (int s)
    { return std::floor (clockCoordinate (s, stepLength)) != current; };

    // The estimate from the next whole step, then moved onto the exact first sample of it.
    const auto estimate = std::ceil ((current + 1.0) * stepLength - (double) samplePosition - positionFraction);
    auto s = estimate >= (double) limit ? limit : juce::jmax (t + 1, (int) estimate);

    while (s > t + 1 && changedAt (s - 1))
        --s;

    while (s < limit && ! changedAt (s))
        ++s;

    return s;
}
