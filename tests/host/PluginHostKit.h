#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

/** What the plug-in host tests share: the built bundle loaded through JUCE's VST3 hosting, the
    instrument's state inside the host's, a block driver, a host's tempo map and the sequencer
    patterns whose note-ons name their steps.
*/
namespace PluginHostKit
{
/** The .vst3 bundle around the built module (Tonewisp.vst3/Contents/<arch>/Tonewisp.so). */
inline juce::File builtBundle()
{
    return juce::File (TONEWISP_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

/** The instrument's own state inside a VST3 host's state: JUCE's host keeps the component's
    bytes as base64 under "IComponent"; JUCE's plug-in client appends its private data after them.
*/
inline std::unique_ptr<juce::XmlElement> pluginStateOf (const juce::MemoryBlock& hostState)
{
    const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return nullptr;

    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText()))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

/** The host's state with the component's bytes replaced. */
inline juce::MemoryBlock withComponentBytes (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* element = head->getChildByName ("IComponent");
    element->deleteAllTextElements();
    element->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*head, result);
    return result;
}

/** The host's state with the instrument's state replaced by the given XML. */
inline juce::MemoryBlock withPluginState (const juce::MemoryBlock& hostState, const juce::XmlElement& state)
{
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (state, component);
    return withComponentBytes (hostState, component);
}

/** A host's transport over a tempo map in 4/4: one tempo up to the start of a bar (counted from
    1), another from there on. As hosts do, it reports the tempo at each block's first sample, the
    sample and the musical position (quarter notes) there; with ticksPerQuarter set, the musical
    position rounded to the nearest tick, as a host that keeps musical time on ticks gives it.
*/
class TempoMapPlayHead : public juce::AudioPlayHead
{
public:
    TempoMapPlayHead (double rate, double bpmBefore, int bar, double bpmFrom)
        : sampleRate (rate), firstBpm (bpmBefore), changeBar (bar), secondBpm (bpmFrom)
    {
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        const auto quarters = quartersAt ((double) timeInSamples);
        PositionInfo info;
        info.setBpm (bpmAt ((double) timeInSamples));
        info.setTimeInSamples (timeInSamples);
        info.setPpqPosition (ticksPerQuarter > 0.0 ? std::round (quarters * ticksPerQuarter) / ticksPerQuarter : quarters);
        info.setIsPlaying (playing);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }

    double bpmAt (double sample) const { return sample < changeSample() ? firstBpm : secondBpm; }
    double quarterSamples (double bpm) const { return 60.0 / bpm * sampleRate; }
    double changeQuarter() const { return 4.0 * (changeBar - 1); }
    double changeSample() const { return changeQuarter() * quarterSamples (firstBpm); }

    double quartersAt (double sample) const
    {
        return sample < changeSample() ? sample / quarterSamples (firstBpm)
                                       : changeQuarter() + (sample - changeSample()) / quarterSamples (secondBpm);
    }

    double sampleAt (double quarters) const
    {
        return quarters < changeQuarter() ? quarters * quarterSamples (firstBpm)
                                          : changeSample() + (quarters - changeQuarter()) * quarterSamples (secondBpm);
    }

    /** The most, in samples at the tempo there, by which the reported musical position at a
        sample is off the exact one: half a tick (0 for an exact position).
    */
    double roundingAt (double sample) const
    {
        return ticksPerQuarter > 0.0 ? 0.5 * quarterSamples (bpmAt (sample)) / ticksPerQuarter : 0.0;
    }

    const double sampleRate;
    const double firstBpm;
    const int changeBar;
    const double secondBpm;
    double ticksPerQuarter = 0.0;
    juce::int64 timeInSamples = 0;
    bool playing = false;
};

class PluginHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (builtBundle().isDirectory()) << builtBundle().getFullPathName();

        // The module stays mapped until the process ends, as a GCC-built one always does (its
        // unique symbols pin it): the leak checker at exit then still sees what its immortal
        // statics hold (the delivery tick's registry) instead of counting it lost with the
        // unloaded module. Unloading itself is the wrapper's business, not under test.
        static void* const resident = dlopen (TONEWISP_VST3_BINARY, RTLD_NOW | RTLD_NODELETE);
        ASSERT_NE (resident, nullptr) << dlerror();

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
        return pluginStateOf (hostState);
    }

    /** Hands the instrument a state element the way a host restores a project. */
    static void restoreInstrumentState (juce::AudioPluginInstance& instance, const juce::XmlElement& state)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        const auto changed = withPluginState (hostState, state);
        instance.setStateInformation (changed.getData(), (int) changed.getSize());
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

/** One block through an instance; returns the produced MIDI as (sample, message) pairs. */
template <typename PlayHead>
std::vector<std::pair<int, juce::MidiMessage>> playBlock (juce::AudioPluginInstance& instance, PlayHead& playHead, const juce::MidiBuffer& incoming = {}, int blockSize = 512)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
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

/** Sets the state's sequencer to play a user pattern over an active range of 32 steps and
    empties its human chords, which the caller fills with chordsCount chords; null when the state
    has no such chords.
*/
inline juce::XmlElement* userPatternOf (juce::XmlElement& state, int chordsCount)
{
    auto* sequencer = state.getChildByName ("Sequencer");

    if (sequencer == nullptr)
        return nullptr;

    sequencer->setAttribute ("enabled", "1");
    sequencer->setAttribute ("steps", "32");
    sequencer->setAttribute ("noteLength", "7");
    sequencer->setAttribute ("activeRangeMin", "0");
    sequencer->setAttribute ("activeRangeMax", "31");
    sequencer->setAttribute ("robotEnabled", "0");
    sequencer->setAttribute ("humanEnabled", "1");

    auto* human = sequencer->getChildByName ("HumanChordsState");

    if (human != nullptr)
    {
        human->deleteAllChildElements();
        human->setAttribute ("chordsCount", chordsCount);
    }

    return human;
}

/** A one-note chord on a pitch (chromatic, one voice, no delay) into a chord list element. */
inline void addSingleNoteChord (juce::XmlElement& chords, int firstStep, int note)
{
    auto* chord = chords.createNewChildElement ("chord");
    chord->setAttribute ("firstStep", firstStep);
    chord->setAttribute ("steps", 1);
    chord->setAttribute ("note", note);
    chord->setAttribute ("mode", 1);
    chord->setAttribute ("scale", 0);
    chord->setAttribute ("chord", 0);
    chord->setAttribute ("inversions", "1;0;0;0;0;0;0;0;0;0");
    chord->setAttribute ("timings", "0;0;0;0;0");
    chord->setAttribute ("velocities", "100;100;100;100;100");
}

/** A user pattern of sixteenths over the whole active range of 32 steps: one single-note chord
    per step, on note 40 + step, so every note-on names its step. The state is changed and handed
    to the instance.
*/
inline void loadStepPerChordPattern (juce::AudioPluginInstance& instance, juce::XmlElement& state)
{
    auto* human = userPatternOf (state, 32);

    for (int step = 0; step < 32; ++step)
        addSingleNoteChord (*human, step, 40 + step);

    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto changed = withPluginState (hostState, state);
    instance.setStateInformation (changed.getData(), (int) changed.getSize());
}

/** A note-on at a sample counted from the host's sample 0. */
struct Onset
{
    juce::int64 sample;
    int pitch;
};

/** Each host sixteenth from first to last - 1 must start its own step's chord (pitch 40 + step
    mod 32) once, in order, no further from the host's step start than tolerance (start) samples;
    lists what differs.
*/
template <typename Tolerance>
juce::String stepsOffTheHostsGrid (const std::vector<Onset>& onsets, const TempoMapPlayHead& head, int first, int last, Tolerance&& tolerance)
{
    juce::StringArray faults;
    const auto count = (size_t) (last - first);

    if (onsets.size() != count)
        faults.add (juce::String ((int) onsets.size()) + " note-ons for " + juce::String ((int) count) + " steps");

    for (size_t i = 0; i < onsets.size() && faults.size() < 12; ++i)
    {
        const auto step = first + (int) i;
        const auto start = head.sampleAt (step / 4.0);
        const auto played = onsets[i].pitch - 40;

        if (played != step % 32 || std::abs ((double) onsets[i].sample - start) > tolerance (start))
            faults.add ("host step " + juce::String (step) + " (at " + juce::String (start, 1) + "): step " + juce::String (played) + " at "
                        + juce::String (onsets[i].sample) + " (" + juce::String ((double) onsets[i].sample - start, 1) + ")");
    }

    return faults.joinIntoString ("\n");
}

/** The same, every step within two samples of the host's step start. */
inline juce::String stepsOffTheHostsGrid (const std::vector<Onset>& onsets, const TempoMapPlayHead& head, int first, int last)
{
    return stepsOffTheHostsGrid (onsets, head, first, last, [] (double)
                                 { return 2.0; });
}
} // namespace PluginHostKit
