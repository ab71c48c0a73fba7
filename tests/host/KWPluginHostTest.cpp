#include <gtest/gtest.h>

#include <vector>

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

    /** The instrument's own state element, unwrapped from the host's VST3 state. */
    static std::unique_ptr<juce::XmlElement> instrumentState (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;

        juce::MemoryBlock block;
        if (component == nullptr || ! block.fromBase64Encoding (component->getAllSubText()))
            return nullptr;

        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    /** Hands the instrument a state element the way a host restores a project. */
    static void restoreInstrumentState (juce::AudioPluginInstance& instance, const juce::XmlElement& state)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (state, block);

        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (block.toBase64Encoding());

        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (head, hostState);
        instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

/** One block through an instance; returns the produced MIDI as (sample, message) pairs. */
std::vector<std::pair<int, juce::MidiMessage>> playBlock (juce::AudioPluginInstance& instance, HostPlayHead& playHead, const juce::MidiBuffer& incoming = {})
{
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi (incoming);
    instance.processBlock (buffer, midi);

    if (playHead.playing)
        playHead.timeInSamples += buffer.getNumSamples();

    std::vector<std::pair<int, juce::MidiMessage>> produced;
    for (const auto metadata : midi)
        produced.push_back ({ metadata.samplePosition, metadata.getMessage() });
    return produced;
}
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

TEST_F (PluginHostTest, IncomingNotesPlayTheDiceChord)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    HostPlayHead playHead;
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (44100.0, 512);

    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    std::vector<int> started;
    for (const auto& [sample, message] : playBlock (*instance, playHead, on))
    {
        EXPECT_TRUE (message.isNoteOn());
        EXPECT_EQ (sample, 10);
        started.push_back (message.getNoteNumber());
    }
    EXPECT_EQ (started, (std::vector<int> { 60, 63, 67, 70, 77 }));

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 60), 300);
    const auto ended = playBlock (*instance, playHead, off);
    EXPECT_EQ (ended.size(), 5u);
    for (const auto& [sample, message] : ended)
    {
        EXPECT_TRUE (message.isNoteOff());
        EXPECT_EQ (sample, 300);
    }

    instance->releaseResources();
    instance->setPlayHead (nullptr);
}

TEST_F (PluginHostTest, SequencerPlaysWithTheHostTransportAndControllersChangeTheState)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    auto state = instrumentState (*instance);
    ASSERT_NE (state, nullptr);
    auto* sequencer = state->getChildByName ("Sequencer");
    ASSERT_NE (sequencer, nullptr);
    sequencer->setAttribute ("enabled", "1");
    restoreInstrumentState (*instance, *state);

    HostPlayHead playHead;
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (44100.0, 512);

    // "Sequencer Dice" (controller 23) lays out a pattern, "Octave Transpose" (19) moves it up.
    juce::MidiBuffer controls;
    controls.addEvent (juce::MidiMessage::controllerEvent (1, 23, 127), 0);
    controls.addEvent (juce::MidiMessage::controllerEvent (1, 19, 127), 1);
    EXPECT_TRUE (playBlock (*instance, playHead, controls).empty()) << "the transport is stopped";

    playHead.playing = true;
    auto noteOns = 0;
    for (int block = 0; block < 100; ++block)
        for (const auto& [sample, message] : playBlock (*instance, playHead))
            if (message.isNoteOn())
                ++noteOns;
    EXPECT_GT (noteOns, 0);

    const auto after = instrumentState (*instance);
    ASSERT_NE (after, nullptr);
    auto* changed = after->getChildByName ("Sequencer");
    ASSERT_NE (changed, nullptr);
    EXPECT_EQ (changed->getStringAttribute ("globalOctave"), "2");
    EXPECT_EQ (changed->getStringAttribute ("enabled"), "1");

    instance->releaseResources();
    instance->setPlayHead (nullptr);
}
