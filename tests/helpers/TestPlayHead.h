#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A host transport for tests: every field can be left out, as hosts do. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    /** Moves the transport on by a block (only while playing, as hosts do). */
    void advance (int numSamples);

    bool available = true;
    bool hasBpm = true;
    bool hasTime = true;
    bool hasPpq = false;
    double bpm = 120.0;
    juce::int64 timeInSamples = 0;
    double ppqPosition = 0.0;
    bool playing = true;
};
