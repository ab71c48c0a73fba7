#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "helpers/HostileXml.h"
#include "helpers/MessagePump.h"
#include "helpers/ScopedDeadline.h"
#include "host/PluginHostKit.h"

// States a host project hands the built plug-in through JUCE's VST3 hosting: damaged or planted
// XML that JUCE's own parser could not survive.
namespace KWPluginHostStateTests
{
constexpr const char* stateTag = "KestrelwaveChords_state";

using PluginHostKit::pluginStateOf;
using PluginHostKit::withComponentBytes;

/** A host transport that stands still, at the given tempo (the instrument takes the host's). */
struct StoppedPlayHead : public juce::AudioPlayHead
{
    explicit StoppedPlayHead (double tempo)
        : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (0);
        info.setPpqPosition (0.0);
        info.setIsPlaying (false);
        return info;
    }

    const double bpm;
};

/** The notes an incoming middle C starts: the default chord is C minor 11. */
std::vector<int> notesStartedByMiddleC (juce::AudioPluginInstance& instance, double bpm)
{
    StoppedPlayHead playHead (bpm);
    instance.setPlayHead (&playHead);
    instance.prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    instance.processBlock (buffer, midi);

    std::vector<int> started;
    for (const auto metadata : midi)
        if (metadata.getMessage().isNoteOn())
            started.push_back (metadata.getMessage().getNoteNumber());

    instance.releaseResources();
    instance.setPlayHead (nullptr);
    return started;
}

class PluginHostStateTest : public PluginHostKit::PluginHostTest
{
protected:
    void SetUp() override
    {
        PluginHostKit::PluginHostTest::SetUp();
        ASSERT_FALSE (HasFatalFailure());
        instance = createInstance();
        ASSERT_NE (instance, nullptr);
        instance->getStateInformation (hostState);
    }

    std::unique_ptr<juce::XmlElement> currentState() const
    {
        juce::MemoryBlock now;
        instance->getStateInformation (now);
        return pluginStateOf (now);
    }

    /** The instance's state as text, one line, without the declaration, with one change. */
    juce::String stateText() const
    {
        auto state = pluginStateOf (hostState);
        state->getChildByName ("Renderer")->setAttribute ("bpm", 111.5);
        return state->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    /** Hands the instance the text as its state, through the host and the VST3 wrapper. The load
        must return within the deadline, whatever the text.
    */
    void restore (const juce::String& text)
    {
        const auto changed = withComponentBytes (hostState, HostileXml::binaryOf (text));
        {
            const ScopedDeadline deadline ("setStateInformation", 10);
            instance->setStateInformation (changed.getData(), (int) changed.getSize());
        }
        MessagePump::run (30);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MemoryBlock hostState;
};

TEST_F (PluginHostStateTest, DeepOrEntityLadenStatesAreIgnoredAndTheInstanceKeepsItsOwn)
{
    // A state of its own first, so that "kept" is not the defaults by chance.
    auto own = pluginStateOf (hostState);
    own->setAttribute ("collapsed", 1);
    own->getChildByName ("Renderer")->setAttribute ("bpm", 77.0);
    restore (own->toString (juce::XmlElement::TextFormat().singleLine()));
    const auto kept = currentState();
    ASSERT_NE (kept, nullptr);
    ASSERT_EQ (kept->getChildByName ("Renderer")->getStringAttribute ("bpm"), "77.0");

    const auto text = stateText();
    const auto closing = juce::String ("</") + stateTag + ">";
    ASSERT_TRUE (text.endsWith (closing));
    const auto beforeClosing = text.dropLastCharacters (closing.length());

    const struct
    {
        const char* name;
        juce::String text;
    } cases[] = {
        // JUCE's parser recursed once per level until the host crashed.
        { "nested 50,000 deep", beforeClosing + HostileXml::nestedElements (50000) + closing },
        // JUCE's parser grew the host to gigabytes within seconds, then it aborted.
        { "a DTD entity ladder", HostileXml::entityLadder (stateTag) + text.replace ("collapsed=\"0\"", "collapsed=\"&e1;\"") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_NE (c.text, text);
        restore (c.text);

        const auto now = currentState();
        ASSERT_NE (now, nullptr);
        EXPECT_TRUE (now->isEquivalentTo (kept.get(), false)) << now->toString();
        EXPECT_EQ (notesStartedByMiddleC (*instance, 77.0), (std::vector<int> { 60, 63, 67, 70, 77 }));
    }
}

TEST_F (PluginHostStateTest, StatesWithPlainEntitiesOrAHundredLevelsLoadAsBefore)
{
    const auto text = stateText();
    const auto closing = juce::String ("</") + stateTag + ">";
    const auto beforeClosing = text.dropLastCharacters (closing.length());

    // What the plain text loads to: the instance's state with the one change.
    auto expected = pluginStateOf (hostState);
    expected->getChildByName ("Renderer")->setAttribute ("bpm", 111.5);

    const struct
    {
        const char* name;
        juce::String text;
    } cases[] = {
        { "the plain text", text },
        { "character numbers and the five named entities",
          text.replace ("bpm=\"111.5\"", "bpm=\"&#49;&#x31;1.5\" note=\"Keys &amp; Pads &lt;1&gt; &quot;a&quot; &apos;b&apos;\"") },
        { "a hundred levels inside", beforeClosing + HostileXml::nestedElements (100) + closing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // From the defaults each time.
        restore (pluginStateOf (hostState)->toString());
        ASSERT_EQ (currentState()->getChildByName ("Renderer")->getStringAttribute ("bpm"), "90.0");

        restore (c.text);
        const auto now = currentState();
        ASSERT_NE (now, nullptr);
        EXPECT_TRUE (now->isEquivalentTo (expected.get(), false)) << now->toString();
    }
}
} // namespace KWPluginHostStateTests
