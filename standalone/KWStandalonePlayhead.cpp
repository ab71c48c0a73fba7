#include "standalone/KWStandalonePlayhead.h"

#include <cmath>

KWStandalonePlayhead::KWStandalonePlayhead (const juce::CriticalSection& processorCallbackLock)
    : callbackLock (processorCallbackLock)
{
}

KWStandalonePlayhead::~KWStandalonePlayhead() = default;

juce::Optional<juce::AudioPlayHead::PositionInfo> KWStandalonePlayhead::getPosition() const
{
    PositionInfo info;
    info.setBpm (position.bpm.load());
    info.setTimeInSamples (position.timeInSamples.load());
    info.setIsPlaying (position.isPlaying.load());
    return info;
}

void KWStandalonePlayhead::setPlaying (bool shouldPlay)
{
    const juce::ScopedLock sl (callbackLock);

    if (position.isPlaying.load() == shouldPlay)
        return;

    position.timeInSamples.store (0);
    position.isPlaying.store (shouldPlay);

    if (playStateCallback)
        playStateCallback (shouldPlay);
}

void KWStandalonePlayhead::setTempo (double newBpm)
{
    if (! (newBpm > 0.0) || ! std::isfinite (newBpm))
        return;

    const juce::ScopedLock sl (callbackLock);
    const auto oldBpm = position.bpm.load();

    if (oldBpm > 0.0)
    {
        // Computed in double throughout, so the beat stays exact far beyond the 2^24 samples a
        // float can count; a concurrent advance is kept by the compare-and-swap.
        auto current = position.timeInSamples.load();

        for (;;)
        {
            const auto moved = (juce::int64) std::floor ((double) current * oldBpm / newBpm);

            if (position.timeInSamples.compare_exchange_weak (current, moved))
                break;
        }
    }

    position.bpm.store (newBpm);
}

void KWStandalonePlayhead::advance (int numSamples) noexcept
{
    if (numSamples > 0)
        position.timeInSamples.fetch_add (numSamples);
}
