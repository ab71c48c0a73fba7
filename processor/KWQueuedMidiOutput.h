#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>

#include "processor/KWMidiOutputDevice.h"

/** A juce::MidiOutput fed through a lock-free queue: the audio thread only copies each message
    into a fixed slot, and this object's own thread sends it when its time comes (checked every
    millisecond). juce::MidiOutput's own sending thread is not used, because queuing to it
    allocates on the audio thread.
*/
class KWQueuedMidiOutput : public KWMidiOutputDevice, private juce::Thread
{
public:
    /** Longest message that can be queued; longer system-exclusive messages are dropped. */
    static constexpr int maxMessageBytes = 64;
    static constexpr int queueSize = 2048;

    /** Sends through the device, which it owns. */
    explicit KWQueuedMidiOutput (std::unique_ptr<juce::MidiOutput> deviceToUse);

    /** Sends through the given function (called on the sending thread, or by sendNow). */
    explicit KWQueuedMidiOutput (std::function<void (const juce::MidiMessage&)> sendFunction);
    ~KWQueuedMidiOutput() override;

    void startBackgroundThread() override;
    void stopBackgroundThread() override;
    void sendNow (const juce::MidiMessage& message) override;
    bool queue (const juce::uint8* data, int numBytes, double timeMs) noexcept override;

private:
    struct Slot
    {
        double timeMs = 0.0;
        int numBytes = 0;
        std::array<juce::uint8, maxMessageBytes> bytes {};
    };

    void run() override;

    std::function<void (const juce::MidiMessage&)> send;
    juce::CriticalSection sendLock; // the message thread's sendNow and the sending thread
    juce::AbstractFifo fifo { queueSize };
    std::vector<Slot> slots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWQueuedMidiOutput)
};
