#include "processor/KWSystemMidiDevices.h"

namespace
{
/** A juce::MidiOutput behind the output seam; JUCE's own thread sends the queued blocks. */
class SystemOutput : public KWMidiOutputDevice
{
public:
    explicit SystemOutput (std::unique_ptr<juce::MidiOutput> deviceToUse)
        : device (std::move (deviceToUse)) {}

    void startBackgroundThread() override { device->startBackgroundThread(); }
    void stopBackgroundThread() override { device->stopBackgroundThread(); }
    void sendNow (const juce::MidiMessage& message) override { device->sendMessageNow (message); }

    void sendBlock (const juce::MidiBuffer& block, double startMs, double sampleRate) override
    {
        device->sendBlockOfMessages (block, startMs, sampleRate);
    }

private:
    std::unique_ptr<juce::MidiOutput> device;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemOutput)
};
} // namespace

juce::Array<juce::MidiDeviceInfo> KWSystemMidiDevices::getInputs() { return juce::MidiInput::getAvailableDevices(); }

juce::Array<juce::MidiDeviceInfo> KWSystemMidiDevices::getOutputs() { return juce::MidiOutput::getAvailableDevices(); }

std::unique_ptr<KWMidiOutputDevice> KWSystemMidiDevices::openOutput (const juce::String& identifier)
{
    if (auto device = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<SystemOutput> (std::move (device));

    return nullptr;
}
