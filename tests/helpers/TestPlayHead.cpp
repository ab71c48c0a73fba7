/*
 * Reports just the fields switched on, or no position when unavailable; advance() moves the sample
 * time alone, so ppqPosition stays as the test set it.
 */
#include "helpers/TestPlayHead.h"

juce::Optional<juce::AudioPlayHead::PositionInfo> TestPlayHead::getPosition() const
{
    if (! available)
        return {};

    PositionInfo info;

    if (hasBpm)
        info.setBpm (bpm);

    if (hasTime)
        info.setTimeInSamples (timeInSamples);

    if (hasPpq)
        info.setPpqPosition (ppqPosition);

    info.setIsPlaying (playing);
    return info;
}

void TestPlayHead::advance (int numSamples)
{
    if (playing)
        timeInSamples += numSamples;
}
