#include "standalone/KWStandaloneHolder.h"

#include "core/KWAtomicFile.h"
#include "core/KWFileBackup.h"
#include "core/KWSafeXml.h"
#include "editor/KWEditor.h"
#include "processor/KWProcessor.h"
#include "standalone/KWStandaloneTempo.h"

namespace
{
constexpr const char* stateTag = "KestrelwaveTonewisp_StandaloneState";
constexpr const char* midiTag = "Midi";
constexpr const char* inputsTag = "Inputs";
constexpr const char* inputTag = "I";

/** The processor as the standalone client makes it: the process-wide wrapper type says
    standalone from here on, and the processor is created as a standalone-type plug-in.
*/
std::unique_ptr<KWProcessor> createStandaloneProcessor()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    auto* processor = dynamic_cast<KWProcessor*> (created.get());
    jassert (processor != nullptr);

    if (processor == nullptr)
        return {};

    created.release();
    return std::unique_ptr<KWProcessor> (processor);
}
} // namespace

KWStandaloneHolder::KWStandaloneHolder (bool openAudioDevice)
    : processor (createStandaloneProcessor()), shouldOpenAudioDevice (openAudioDevice)
{
    stateFile = getStateFileLocation();

    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100.0, 512);

    playhead.setTempo (processor->manager.renderer.bpm.getValue());

    // The renderer takes its tempo from the play head in every block, so a tempo that reaches the
    // model any other way (a loaded session or state, an undo) must move the play head, or the
    // next block would bring the old one back. The renderer's own writes bring the play head's
    // tempo and move nothing.
    processor->manager.renderer.bpm.connect (&tempoFollower, [this] (double bpm)
                                             { playhead.setTempo (bpm); });

    // A sensible rate until a device starts, so MIDI arriving before that is timed sanely.
    player.getMidiMessageCollector().reset (44100.0);

    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &player.getMidiMessageCollector());

    loadState();

    // The play head goes in before the player has the processor, so no block ever runs with the
    // player's own stand-in play head.
    processor->setPlayHead (&playhead);
    player.setProcessor (processor.get());

    // The interface finds the play head and the MIDI inputs from the moment it is built.
    processor->manager.setStandaloneServices (this);

    editor.reset (dynamic_cast<KWEditor*> (processor->createEditorIfNeeded()));
    jassert (editor != nullptr);
}

KWStandaloneHolder::~KWStandaloneHolder()
{
    tempoFollower.unbindAll();

    if (editor != nullptr)
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    processor->manager.setStandaloneServices (nullptr);

    deviceManager.removeAudioCallback (this);
    deviceManager.removeMidiInputDeviceCallback ({}, &player.getMidiMessageCollector());
    player.setProcessor (nullptr);
    processor->setPlayHead (nullptr);
    processor.reset();
}

juce::File KWStandaloneHolder::getStateFileLocation()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kestrelwave")
        .getChildFile ("Tonewisp")
        .getChildFile ("state.xml");
}

void KWStandaloneHolder::openDefaultAudioDevice()
{
    if (! shouldOpenAudioDevice)
        return;

    // The error text is not needed: without a device the program runs and no blocks are played.
    deviceManager.initialise (0, processor->getMainBusNumOutputChannels(), nullptr, true, {}, nullptr);
}

void KWStandaloneHolder::loadState()
{
    openDefaultAudioDevice();

    juce::MemoryBlock bytes;
    const auto status = KWAtomicFile::read (stateFile, bytes);
    const auto root = status == KWAtomicFile::ReadStatus::read
                          ? KWSafeXml::parse (KWSafeXml::textFromBytes (bytes.getData(), bytes.getSize()))
                          : nullptr;

    if (root == nullptr)
    {
        // What the user's last session left must not vanish under the next save unread.
        damagedStateFileToKeep = status == KWAtomicFile::ReadStatus::unreadable || bytes.getSize() > 0;
        return;
    }

    const juce::XmlElement* midi = root->getChildByName (midiTag);

    if (midi != nullptr)
    {
        if (auto* inputs = midi->getChildByName (inputsTag))
        {
            const auto available = juce::MidiInput::getAvailableDevices();

            for (auto* item : inputs->getChildIterator())
            {
                const auto name = item->getAllSubText();

                for (const auto& device : available)
                {
                    if (device.name == name)
                    {
                        deviceManager.setMidiInputDeviceEnabled (device.identifier, true);
                        break;
                    }
                }
            }
        }

        processor->manager.midiManager.loadState (midi);
    }

    // The root carries the model's own body; it reads "MidiManager" once more.
    processor->manager.loadState (root.get());
}

KWAtomicFile::Result KWStandaloneHolder::saveState()
{
    auto& manager = processor->manager;

    juce::XmlElement root (stateTag);
    auto* midi = root.createNewChildElement (midiTag);
    manager.midiManager.saveState (*midi);

    auto* inputs = midi->getChildByName (inputsTag);
    if (inputs == nullptr)
        inputs = midi->createNewChildElement (inputsTag);

    for (const auto& device : juce::MidiInput::getAvailableDevices())
        if (isMidiInputEnabled (device.identifier))
            inputs->createNewChildElement (inputTag)->addTextElement (device.name);

    manager.saveState (root);

    // Nothing is deleted to make room for the file: a folder in its place fails the save.
    if (stateFile.isDirectory())
        return KWAtomicFile::Result::failure ("Cannot save the state: \"" + stateFile.getFullPathName() + "\" is a folder.");

    if (damagedStateFileToKeep)
    {
        // A file that was not read is kept aside first; one that still cannot be read stays, and
        // this session goes unsaved.
        juce::MemoryBlock bytes;
        const auto status = KWAtomicFile::read (stateFile, bytes);

        if (status == KWAtomicFile::ReadStatus::unreadable)
            return KWAtomicFile::Result::failure ("Cannot save the state: \"" + stateFile.getFullPathName() + "\" cannot be read and is left as it is.");

        if (status == KWAtomicFile::ReadStatus::read)
            if (const auto kept = KWFileBackup::keepBytesAside (stateFile, bytes); ! kept)
                return kept;

        damagedStateFileToKeep = false;
    }

    return KWAtomicFile::writeText (stateFile, root.toString());
}

bool KWStandaloneHolder::isMidiInputEnabled (const juce::String& identifier) const
{
    return deviceManager.isMidiInputDeviceEnabled (identifier);
}

void KWStandaloneHolder::setMidiInputEnabled (const juce::String& identifier, bool enabled)
{
    deviceManager.setMidiInputDeviceEnabled (identifier, enabled);
}

void KWStandaloneHolder::moveTransportTempo (double bpm)
{
    KWStandaloneTempo::moveTransport (&playhead, bpm);
}

void KWStandaloneHolder::setTransportPlaying (bool shouldPlay)
{
    playhead.setPlaying (shouldPlay);
}

std::function<void (bool)>& KWStandaloneHolder::playStateCallback()
{
    return playhead.playStateCallback;
}

void KWStandaloneHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    silentInputs.setSize (device->getActiveInputChannels().countNumberOfSetBits(),
                          device->getCurrentBufferSizeSamples());
    silentInputs.clear();

    player.audioDeviceAboutToStart (device);
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void KWStandaloneHolder::audioDeviceIOCallbackWithContext (const float* const*,
                                                           int numInputChannels,
                                                           float* const* outputChannelData,
                                                           int numOutputChannels,
                                                           int numSamples,
                                                           const juce::AudioIODeviceCallbackContext& context)
{
    if (! silentInputs.hasBeenCleared())
        silentInputs.clear();

    // A device that hands over more samples or channels than it announced gets no inputs rather
    // than a read past the silent buffer.
    const auto numSilentInputs = numSamples <= silentInputs.getNumSamples()
                                     ? juce::jmin (numInputChannels, silentInputs.getNumChannels())
                                     : 0;

    player.audioDeviceIOCallbackWithContext (silentInputs.getArrayOfReadPointers(),
                                             numSilentInputs,
                                             outputChannelData,
                                             numOutputChannels,
                                             numSamples,
                                             context);

    playhead.advance (numSamples);
}

void KWStandaloneHolder::audioDeviceStopped()
{
    player.audioDeviceStopped();
    silentInputs.setSize (0, 0);
}
