#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "core/KWAtomicFile.h"
#include "core/KWListener.h"
#include "processor/KWStandaloneServices.h"
#include "standalone/KWStandalonePlayhead.h"

#include <memory>

class KWProcessor;
class KWEditor;

/** Hosts the standalone program's one processor: creates it, plays it on the default audio device
    through a juce::AudioProcessorPlayer whose MIDI collector receives the enabled MIDI inputs,
    gives it the standalone play head, and keeps the standalone state file. It is the program's
    KWStandaloneServices: registered on the processor's model root before the editor exists, so
    the interface reaches the play head and the MIDI inputs through it.

    Built, used and destroyed on the message thread; the device callbacks run on the device's
    audio thread.
*/
class KWStandaloneHolder : public juce::AudioIODeviceCallback,
                           public KWStandaloneServices
{
public:
    /** Creates the processor, opens the default audio device (no inputs, the main bus's outputs;
        with openAudioDevice false no device is opened, and the callbacks are the caller's to
        drive), loads the state file, installs the play head, hands the processor to the player
        and creates the editor. Without any audio device the holder works all the same and simply
        runs no blocks.
    */
    explicit KWStandaloneHolder (bool openAudioDevice = true);
    ~KWStandaloneHolder() override;

    /** Writes the state file: the enabled MIDI inputs by name and the processor's state, through
        KWAtomicFile. A failed write keeps the previous file, and so does a damaged one that could
        not be copied aside, one that cannot be read, and a folder of its name; the result then
        says why.
    */
    KWAtomicFile::Result saveState();

    /** Reads the state file and applies it. A missing or damaged file changes nothing; a root with
        any tag is read. A file that does not parse is copied to "state.xml.bak" (or a numbered
        sibling) by the next saveState, before that replaces it; one that could not be read is
        never replaced while it still cannot be read.
    */
    void loadState();

    /** True when the MIDI input with this identifier is enabled. */
    bool isMidiInputEnabled (const juce::String& identifier) const override;

    /** Opens and starts, or stops and closes, a MIDI input; its messages reach the player. */
    void setMidiInputEnabled (const juce::String& identifier, bool enabled) override;

    // KWStandaloneServices: the transport is the play head.
    void moveTransportTempo (double bpm) override;
    void setTransportPlaying (bool shouldPlay) override;
    std::function<void (bool)>& playStateCallback() override;

    /** "state.xml" in the "Kestrelwave"/"Tonewisp" folder of the user's application data. */
    static juce::File getStateFileLocation();

    /** Device thread. Sizes the silent input buffer and prepares the player. */
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;

    /** Device thread; never allocates. Runs one block of the processor on silent inputs, then
        advances the play head.
    */
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    /** Device thread. */
    void audioDeviceStopped() override;

    std::unique_ptr<KWProcessor> processor;
    std::unique_ptr<KWEditor> editor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    juce::AudioBuffer<float> silentInputs;
    KWStandalonePlayhead playhead;
    juce::File stateFile;

private:
    void openDefaultAudioDevice();

    /** Moves the play head to every tempo the model takes; leaves the tempo value first. */
    KWListener tempoFollower;
    const bool shouldOpenAudioDevice;
    bool damagedStateFileToKeep = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWStandaloneHolder)
};
