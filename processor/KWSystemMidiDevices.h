/*
 * Puts the operating system's MIDI ports behind the KWMidiDevices interface, so code that holds
 * the base type can list them and open an output by its identifier; the caller owns the opened
 * device.
 */
#pragma once

#include "processor/KWMidiDevices.h"

/** The system's MIDI devices through juce::MidiInput and juce::MidiOutput. */
class KWSystemMidiDevices : public KWMidiDevices
{
public:
    KWSystemMidiDevices() = default;

    juce::Array<juce::MidiDeviceInfo> getInputs() override;
    juce::Array<juce::MidiDeviceInfo> getOutputs() override;
    std::unique_ptr<KWMidiOutputDevice> openOutput (const juce::String& identifier) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSystemMidiDevices)
};
