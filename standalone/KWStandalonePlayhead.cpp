#include "standalone/KWStandalonePlayhead.h"

#include <cmath>

KWStandalonePlayhead::KWStandalonePlayhead() = default;

KWStandalonePlayhead::~KWStandalonePlayhead() = default;

juce::Optional<juce::AudioPlayHead::PositionInfo> KWStandalonePlayhead::getPosition() const
{
    PositionInfo info;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        info.setBpm (position.bpm.load());
        info.setTimeInSamples (position.timeInSamples.load());
        info.setIsPlaying (position.isPlaying.load());
    }

    return info;
}

void KWStandalonePlayhead::setPlaying (bool shouldPlay)
{
    {
        const juce::SpinLock::ScopedLockType sl (lock);

        if (position.isPlaying.load() == shouldPlay)
            return;

        position.timeInSamples.store (0);
        position.isPlaying.store (shouldPlay);
    }

    // Outside the lock: the callback updates the interface.
    if (playStateCallback)
        playStateCallback (shouldPlay);
}

void KWStandalonePlayhead::setTempo (double newBpm)
{
    if (! (newBpm > 0.0) || ! std::isfinite (newBpm))
        return;

    const juce::SpinLock::ScopedLockType sl (lock);
    const auto oldBpm = position.bpm.load();

    // The same tempo again moves nothing: the rescale below could lose a sample to rounding.
    if (oldBpm == newBpm)
        return;

    // Computed in double throughout, so the beat stays exact far beyond the 2^24 samples a float
    // can count.
    if (oldBpm > 0.0)
        position.timeInSamples.store ((juce::int64) std::floor ((double) position.timeInSamples.load() * oldBpm / newBpm));

    position.bpm.store (newBpm);
}

void KWStandalonePlayhead::advance (int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const juce::SpinLock::ScopedLockType sl (lock);
    position.timeInSamples.store (position.timeInSamples.load() + numSamples);
}
