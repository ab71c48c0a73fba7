#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/KWManager.h"
#include "processor/KWStandaloneSynth.h"

/** The audio processor of one running instance, in every deliverable. */
class KWProcessor : public juce::AudioProcessor
{
public:
    KWProcessor();
    ~KWProcessor() override;

    const juce::String getName() const override;

    /** Host's thread (normally the message thread). */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** Audio thread only; never allocates. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    /** A new editor on every call (createTonewispEditor); the caller owns it. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** The tag of the plug-in state's root element; compared ignoring case on restore. */
    static constexpr const char* stateTag = "KestrelwaveChords_state";

    /** The whole model as JUCE binary XML. Any thread the host chooses: values are read with
        their own atomic loads and spin locks.
    */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Restores a state made by getStateInformation. Data that is not such a state (other bytes,
        another tag) is ignored. Values are stored with the notify flag alone: no undo step, and
        nothing of the user interface is touched on the calling thread.
    */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The play head's position as the renderer reads it: no play head or no tempo leaves bpm 0
        (the renderer keeps its last valid tempo), no time leaves 0, no transport is stopped.
        Audio thread; never allocates.
    */
    static KWRenderer::Position readPosition (juce::AudioPlayHead* head);

    /** The model root, for the whole life of the processor. */
    KWManager manager;

    /** The preview synthesiser: plays each block's produced MIDI, in the standalone program only.
        Audio thread, after prepareToPlay.
    */
    KWStandaloneSynth synth;

private:
    /** Audio thread, standalone only: the produced MIDI through the preview synthesiser, then
        channel 0 copied into every channel.
    */
    void renderStandaloneSynth (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWProcessor)
};

/** Builds the interface of a processor. It is defined with the editor, so the processor reaches
    the interface through this one declaration and includes none of it. Message thread.
*/
juce::AudioProcessorEditor* createTonewispEditor (KWProcessor& processor);
