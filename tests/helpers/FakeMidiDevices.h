#pragma once

#include <memory>
#include <vector>

#include "processor/KWMidiDevices.h"

/** MIDI devices for tests: a list that the test edits, outputs that record what they receive.
    The machine running the tests has no MIDI devices.
*/
class FakeMidiDevices : public KWMidiDevices
{
public:
    /** What one opened output received, shared with the test after the output is closed. */
    struct Log
    {
        struct Sent
        {
            juce::MidiMessage message;
            int samplePosition = -1; ///< -1 for a message sent at once
            double sampleRate = 0.0;
        };

        juce::String identifier;
        std::vector<Sent> sent;
        bool threadRunning = false;
        bool closed = false;
    };

    juce::Array<juce::MidiDeviceInfo> inputs;
    juce::Array<juce::MidiDeviceInfo> outputs;
    /** Identifiers that refuse to open. */
    juce::StringArray failing;
    /** One log per openOutput that succeeded, in order. */
    std::vector<std::shared_ptr<Log>> opened;

    juce::Array<juce::MidiDeviceInfo> getInputs() override { return inputs; }
    juce::Array<juce::MidiDeviceInfo> getOutputs() override { return outputs; }
    std::unique_ptr<KWMidiOutputDevice> openOutput (const juce::String& identifier) override;

    /** The log of the last opening of identifier, or null. */
    std::shared_ptr<Log> lastOpened (const juce::String& identifier) const;
};
