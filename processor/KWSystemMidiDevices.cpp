/*
 * Lists devices directly through JUCE, but wraps an opened output in a queue that takes ownership
 * of it; a failed open returns null, which callers must check.
 */
#include "processor/KWSystemMidiDevices.h"

#include "processor/KWQueuedMidiOutput.h"

juce::Array<juce::MidiDeviceInfo> KWSystemMidiDevices::getInputs() { return juce::MidiInput::getAvailableDevices(); }

juce::Array<juce::MidiDeviceInfo> KWSystemMidiDevices::getOutputs() { return juce::MidiOutput::getAvailableDevices(); }

std::unique_ptr<KWMidiOutputDevice> KWSystemMidiDevices::openOutput (const juce::String& identifier)
{
    if (auto device = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<KWQueuedMidiOutput> (std::move (device));

    return nullptr;
}
