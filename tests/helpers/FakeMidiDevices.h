#pragma once

#include <limits>

#include <memory>
#include <vector>

#include "processor/KWMidiDevices.h"

/** Header-only, so that the plug-in host test, which shares these helpers but not the
    program's sources, never compiles it.

    MIDI devices for tests: a list that the test edits, outputs that record what they receive.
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
            bool queued = false; ///< false for a message sent at once
            double timeMs = 0.0;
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
    std::unique_ptr<KWMidiOutputDevice> openOutput (const juce::String& identifier) override
    {
        if (failing.contains (identifier))
            return nullptr;

        auto log = std::make_shared<Log>();
        log->identifier = identifier;
        opened.push_back (log);
        return std::make_unique<RecordingOutput> (log);
    }

    /** The log of the last opening of identifier, or null. */
    std::shared_ptr<Log> lastOpened (const juce::String& identifier) const
    {
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            if ((*it)->identifier == identifier)
                return *it;

        return nullptr;
    }

private:
    class RecordingOutput : public KWMidiOutputDevice
    {
    public:
        explicit RecordingOutput (std::shared_ptr<Log> logToUse)
            : log (std::move (logToUse)) {}
        ~RecordingOutput() override { log->closed = true; }

        void startBackgroundThread() override { log->threadRunning = true; }
        void stopBackgroundThread() override { log->threadRunning = false; }
        void sendNow (const juce::MidiMessage& message) override { log->sent.push_back ({ message, false, 0.0 }); }

        bool queue (const juce::uint8* data, int numBytes, double timeMs) noexcept override
        {
            log->sent.push_back ({ juce::MidiMessage (data, numBytes), true, timeMs });
            return true;
        }

        /** Recorded as controller 123 queued after everything, at an infinite time. */
        void queueRelease (int channel) noexcept override
        {
            log->sent.push_back ({ juce::MidiMessage::controllerEvent (channel, 123, 0), true, std::numeric_limits<double>::infinity() });
        }

    private:
        std::shared_ptr<Log> log;
    };
};
