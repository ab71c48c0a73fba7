#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "helpers/TestPlayHead.h"

/** Drives a processor with fixed blocks the way a host does and collects the MIDI it produces,
    each event with its sample position counted from the first driven block.
*/
class BlockDriver
{
public:
    struct Event
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    BlockDriver (juce::AudioProcessor& processorToDrive, int blockSizeToUse, double sampleRateToUse = 44100.0);
    ~BlockDriver();

    /** One block with the given incoming MIDI (positions within the block); returns its output. */
    std::vector<Event> process (const juce::MidiBuffer& incoming = {});

    /** Several blocks without incoming MIDI; returns their output. */
    std::vector<Event> run (int numBlocks);

    TestPlayHead playHead;
    juce::AudioProcessor& processor;
    const int blockSize;
    const double sampleRate;
    juce::int64 samplesDone = 0;

private:
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
