/*
 * Opens pretend MIDI outputs that write what they are given into a log. The log is owned jointly
 * by the device and the opened list, so a test can still read it after the device is destroyed,
 * when closed becomes true.
 */
#include "helpers/FakeMidiDevices.h"

namespace
{
class RecordingOutput : public KWMidiOutputDevice
{
public:
    explicit RecordingOutput (std::shared_ptr<FakeMidiDevices::Log> logToUse)
        : log (std::move (logToUse)) {}
    ~RecordingOutput() override { log->closed = true; }

    void startBackgroundThread() override { log->threadRunning = true; }
    void stopBackgroundThread() override { log->threadRunning = false; }
    void sendNow (const juce::MidiMessage& message) override { log->sent.push_back ({ message, -1, 0.0 }); }

    void sendBlock (const juce::MidiBuffer& block, double, double sampleRate) override
    {
        for (const auto metadata : block)
            log->sent.push_back ({ metadata.getMessage(), metadata.samplePosition, sampleRate });
    }

private:
    std::shared_ptr<FakeMidiDevices::Log> log;
};
} // namespace

std::unique_ptr<KWMidiOutputDevice> FakeMidiDevices::openOutput (const juce::String& identifier)
{
    // A refused identifier returns before a log is made, so it leaves no entry in opened.
    if (failing.contains (identifier))
        return nullptr;

    auto log = std::make_shared<Log>();
    log->identifier = identifier;
    opened.push_back (log);
    return std::make_unique<RecordingOutput> (log);
}

std::shared_ptr<FakeMidiDevices::Log> FakeMidiDevices::lastOpened (const juce::String& identifier) const
{
    // Searched from the back: when one identifier was opened twice, the second log is returned.
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
        if ((*it)->identifier == identifier)
            return *it;

    return nullptr;
}
