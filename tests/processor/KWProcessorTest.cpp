#include <gtest/gtest.h>

#include "processor/KWProcessor.h"

TEST (KWProcessor, AcceptsOnlyMonoOrStereoMainOutput)
{
    KWProcessor processor;

    struct Case
    {
        const char* name;
        juce::AudioChannelSet output;
        juce::AudioChannelSet input;
        bool supported;
    };

    const Case cases[] = {
        { "stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled(), true },
        { "mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled(), true },
        { "stereo with a stereo input", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { "5.1", juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::disabled(), false },
        { "disabled", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        layout.inputBuses.add (c.input);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported);
    }
}

TEST (KWProcessor, DescribesItselfAsAMidiInstrument)
{
    KWProcessor processor;

    EXPECT_EQ (processor.getName(), "Tonewisp");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.getProgramName (0).isEmpty()) << "hosts' validators reject a nameless program";
}

TEST (KWProcessor, LeavesTheAudioSilent)
{
    KWProcessor processor;
    processor.prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 256);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}
