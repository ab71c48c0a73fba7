/*
 * Connects the host to the model in manager. For each block the renderer and then the MIDI manager
 * work on the same MIDI buffer; in the standalone program the synthesiser then turns the result
 * into sound, while elsewhere the audio stays silent. prepareToPlay gives these parts their sample
 * rate before blocks arrive. The state travels as XML under one root tag, which is checked before
 * anything is loaded.
 */
#include "processor/KWProcessor.h"

#include "core/KWSafeXml.h"
#include "core/KWScopedDeferNotifications.h"
#include "processor/KWStandaloneServices.h"

KWProcessor::KWProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)), manager (this)
{
}

KWProcessor::~KWProcessor() = default;

const juce::String KWProcessor::getName() const { return "Tonewisp"; }

void KWProcessor::prepareToPlay (double sampleRate, int)
{
    manager.renderer.prepareToPlay (sampleRate);

    // The renderer's rate: a host's unusable rate keeps the last good one for both.
    synth.setCurrentPlaybackSampleRate (manager.renderer.getSampleRate());

    manager.midiManager.setSampleRate (sampleRate);
}

void KWProcessor::releaseResources() {}

void KWProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const KWScopedDeferNotifications deferred;
    // The host's buffer may hold old samples, and outside the standalone program nothing writes to
    // it after this.
    buffer.clear();

    auto& renderer = manager.renderer;
    // The renderer goes first because the MIDI manager, and after it the synthesiser, work on what
    // the buffer holds once it is done.
    renderer.processBlock (midi, buffer.getNumSamples(), readPosition (getPlayHead()));
    manager.midiManager.processBlock (midi);

    if (KWStandaloneServices::isStandaloneProgram())
        renderStandaloneSynth (buffer, midi);
}

void KWProcessor::renderStandaloneSynth (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    // Read anew for each block, so a changed setting takes effect with the next one.
    synth.setEnabled (manager.renderer.synthIsEnabled.getValue());
    synth.render (buffer, midi);

    // Starts at 1 because channel 0 is the source; a mono buffer skips the loop.
    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, buffer.getNumSamples());
}

KWRenderer::Position KWProcessor::readPosition (juce::AudioPlayHead* head)
{
    return KWRenderer::readPosition (head);
}

bool KWProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A disabled main output is an empty channel set, which matches neither layout and is refused.
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

double KWProcessor::getTailLengthSeconds() const { return 0.0; }
bool KWProcessor::acceptsMidi() const { return true; }
bool KWProcessor::producesMidi() const { return true; }
bool KWProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* KWProcessor::createEditor() { return createTonewispEditor (*this); }
bool KWProcessor::hasEditor() const { return true; }

// Hosts' validators reject a nameless program, so the one program carries the product's name.
int KWProcessor::getNumPrograms() { return 1; }
int KWProcessor::getCurrentProgram() { return 0; }
void KWProcessor::setCurrentProgram (int) {}
const juce::String KWProcessor::getProgramName (int) { return "Tonewisp"; }
void KWProcessor::changeProgramName (int, const juce::String&) {}

void KWProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // setStateInformation compares this same tag, so changing it would make states already saved
    // by hosts be ignored.
    juce::XmlElement state (stateTag);
    manager.saveState (state);
    // Set after saveState, so it replaces an attribute of the same name that the model may have
    // written to the root.
    state.setAttribute ("v", "1.0.0");
    copyXmlToBinary (state, destData);
}

void KWProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Anything that is not this instrument's state is ignored: the instance keeps its own.
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // The null test must come before the tag is read. The parsed element lives only until the end
    // of this statement, so the pointer given to loadState is good for that call alone.
    if (const auto state = KWSafeXml::fromBinary (data, sizeInBytes); state != nullptr && state->getTagName().equalsIgnoreCase (stateTag))
        manager.loadState (state.get());
}

/** The plug-in clients' entry point: one new processor per plug-in instance. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KWProcessor();
}
