#pragma once

#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>

#include "processor/KWMidiOutputDevice.h"

/** The MIDI devices of the system, as the MIDI manager lists and opens them. The system form asks
    JUCE; tests give a fixed set of recording outputs.
*/
class KWMidiDevices
{
public:
    virtual ~KWMidiDevices() = default;

    /** The MIDI inputs present now. Message thread. */
    virtual juce::Array<juce::MidiDeviceInfo> getInputs() = 0;

    /** The MIDI outputs present now. Message thread. */
    virtual juce::Array<juce::MidiDeviceInfo> getOutputs() = 0;

    /** Opens an output by identifier; null when it cannot be opened. Message thread. */
    virtual std::unique_ptr<KWMidiOutputDevice> openOutput (const juce::String& identifier) = 0;
};
