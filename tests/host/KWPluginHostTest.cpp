#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "helpers/MessagePump.h"

namespace
{
/** The .vst3 bundle around the built module (Tonewisp.vst3/Contents/<arch>/Tonewisp.so). */
juce::File builtBundle()
{
    return juce::File (TONEWISP_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

/** Stands in for a host's transport. */
class HostPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (timeInSamples);
        info.setPpqPosition ((double) timeInSamples / sampleRate * bpm / 60.0);
        info.setIsPlaying (playing);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }

    double bpm = 120.0;
    double sampleRate = 44100.0;
    juce::int64 timeInSamples = 0;
    bool playing = false;
};

class PluginHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (builtBundle().isDirectory()) << builtBundle().getFullPathName();

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, builtBundle().getFullPathName());
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 44100.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};
} // namespace

TEST_F (PluginHostTest, ReportsItsIdentity)
{
    EXPECT_EQ (description.name, "Tonewisp");
    EXPECT_EQ (description.manufacturerName, "Kestrelwave");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_TRUE (description.category.contains ("Instrument")) << description.category;

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (instance->hasEditor());
}

TEST_F (PluginHostTest, ProcessesSilentBlocksFollowingTheHostTransport)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    HostPlayHead playHead;
    playHead.playing = true;
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 200; ++block)
    {
        // Whatever comes in, the plug-in's audio stays silent.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, buffer.getNumSamples());

        midi.clear();
        if (block % 10 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
        if (block % 10 == 5)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);

        midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 20);

        instance->processBlock (buffer, midi);
        playHead.timeInSamples += buffer.getNumSamples();

        ASSERT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f) << "block " << block;

        // What leaves is only what the instrument produces: notes and controller 123, each inside
        // the block; incoming events never pass through.
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            EXPECT_TRUE (message.isNoteOnOrOff() || message.isController()) << message.getDescription();
            EXPECT_FALSE (message.isPitchWheel());
            EXPECT_GE (metadata.samplePosition, 0);
            EXPECT_LT (metadata.samplePosition, buffer.getNumSamples());
        }
    }

    instance->releaseResources();
    instance->setPlayHead (nullptr);
}

TEST_F (PluginHostTest, StateSurvivesASaveAndRestoreIntoAnotherInstance)
{
    auto first = createInstance();
    ASSERT_NE (first, nullptr);

    juce::MemoryBlock state;
    first->getStateInformation (state);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    EXPECT_EQ (restored, state);

    // A damaged state is survived.
    const char garbage[] = "not a state at all";
    second->setStateInformation (garbage, (int) sizeof (garbage));
    MessagePump::run (50);
}
