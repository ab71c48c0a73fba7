#include "standalone/KWStandaloneHolder.h"

#include "core/KWSafeXml.h"
#include "editor/KWEditor.h"
#include "processor/KWProcessor.h"

namespace
{
constexpr const char* stateTag = "KestrelwaveTonewisp_StandaloneState";
constexpr const char* midiTag = "Midi";
constexpr const char* inputsTag = "Inputs";
constexpr const char* inputTag = "I";
constexpr const char* processorStateTag = "KestrelwaveChords_state";
constexpr const char* processorVersionAttribute = "v";

// The model's tempo before any state is loaded.
constexpr double initialTempo = 90.0;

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
    : processor (createStandaloneProcessor()), playhead (processor->getCallbackLock()), shouldOpenAudioDevice (openAudioDevice)
{
    stateFile = getStateFileLocation();

    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100.0, 512);

    playhead.setTempo (initialTempo);

    // A sensible rate until a device starts, so MIDI arriving before that is timed sanely.
    player.getMidiMessageCollector().reset (44100.0);

    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &player.getMidiMessageCollector());

    loadState();

    // The play head goes in before the player has the processor, so no block ever runs with the
    // player's own stand-in play head.
    processor->setPlayHead (&playhead);
    player.setProcessor (processor.get());

    editor.reset (dynamic_cast<KWEditor*> (processor->createEditorIfNeeded()));
    jassert (editor != nullptr);
}

KWStandaloneHolder::~KWStandaloneHolder()
{
    if (editor != nullptr)
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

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

    const auto root = KWSafeXml::parse (stateFile.loadFileAsString());

    if (root == nullptr)
        return;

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
    }

    // The rest of the root is the processor's own state body.
    juce::XmlElement body (processorStateTag);

    for (int i = 0; i < root->getNumAttributes(); ++i)
        body.setAttribute (root->getAttributeName (i), root->getAttributeValue (i));

    for (auto* child : root->getChildIterator())
        if (child != midi)
            body.addChildElement (new juce::XmlElement (*child));

    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (body, data);
    processor->setStateInformation (data.getData(), (int) data.getSize());
}

void KWStandaloneHolder::saveState()
{
    juce::XmlElement root (stateTag);
    auto* inputs = root.createNewChildElement (midiTag)->createNewChildElement (inputsTag);

    for (const auto& device : juce::MidiInput::getAvailableDevices())
        if (isMidiInputEnabled (device.identifier))
            inputs->createNewChildElement (inputTag)->addTextElement (device.name);

    juce::MemoryBlock data;
    processor->getStateInformation (data);

    if (const auto body = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize()))
    {
        for (int i = 0; i < body->getNumAttributes(); ++i)
            if (body->getAttributeName (i) != processorVersionAttribute)
                root.setAttribute (body->getAttributeName (i), body->getAttributeValue (i));

        for (auto* child : body->getChildIterator())
            root.addChildElement (new juce::XmlElement (*child));
    }

    if (stateFile.isDirectory())
        stateFile.deleteRecursively();

    stateFile.getParentDirectory().createDirectory();

    // Written beside the old file and moved over it, so a failed write keeps the last state.
    juce::TemporaryFile temporary (stateFile);

    if (root.writeTo (temporary.getFile()))
        temporary.overwriteTargetFileWithTemporary();
}

bool KWStandaloneHolder::isMidiInputEnabled (const juce::String& identifier) const
{
    return deviceManager.isMidiInputDeviceEnabled (identifier);
}

void KWStandaloneHolder::setMidiInputEnabled (const juce::String& identifier, bool enabled)
{
    deviceManager.setMidiInputDeviceEnabled (identifier, enabled);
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
