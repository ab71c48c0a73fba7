#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "BenchScenarios.h"
#include "helpers/TestPlayHead.h"
#include "processor/KWProcessor.h"

#include <functional>

/** A whole instance as the instance's scenarios run it: on its own play head (playing or
    stopped), prepared for the block size and set up, with the audio and MIDI buffers of a block.
*/
class BenchInstance
{
public:
    BenchInstance (bool playing, int blockSize, const std::function<void (KWProcessor&)>& setUp)
        : buffer (2, blockSize)
    {
        playHead.playing = playing;
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (BenchScenarios::sampleRate, blockSize);
        setUp (processor);
        midi.ensureSize (64 * 1024);
    }

    ~BenchInstance() { processor.setPlayHead (nullptr); }

    /** One block over the MIDI buffer's incoming events; the play head moves on by the block. */
    void runBlock()
    {
        processor.processBlock (buffer, midi);
        playHead.advance (buffer.getNumSamples());
    }

    KWProcessor processor;
    TestPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
