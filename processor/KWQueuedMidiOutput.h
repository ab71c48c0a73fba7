#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>

#include "processor/KWMidiOutputDevice.h"

/** A juce::MidiOutput fed through a lock-free queue: the audio thread only copies each message
    into a fixed slot, and this object's own thread sends it when its time comes (checked every
    millisecond). juce::MidiOutput's own sending thread is not used, because queuing to it
    allocates on the audio thread.

    Note-offs are never lost: the last reservedForNoteOffs slots of the queue take nothing else,
    and a note-off that still finds no room is remembered (one bit per channel and note) and sent
    as soon as its note has sounded. The sending thread keeps which notes it has sounded, so that
    queueRelease can end exactly those.
*/
class KWQueuedMidiOutput : public KWMidiOutputDevice, private juce::Thread
{
public:
    /** Longest message that can be queued; longer system-exclusive messages are dropped. */
    static constexpr int maxMessageBytes = 64;
    static constexpr int queueSize = 2048;
    /** Slots at the end of the queue that only note-offs may take. */
    static constexpr int reservedForNoteOffs = 256;

    /** Sends through the device, which it owns. */
    explicit KWQueuedMidiOutput (std::unique_ptr<juce::MidiOutput> deviceToUse);

    /** Sends through the given function (called on the sending thread, or by sendNow). */
    explicit KWQueuedMidiOutput (std::function<void (const juce::MidiMessage&)> sendFunction);
    ~KWQueuedMidiOutput() override;

    void startBackgroundThread() override;
    void stopBackgroundThread() override;
    void sendNow (const juce::MidiMessage& message) override;
    bool queue (const juce::uint8* data, int numBytes, double timeMs) noexcept override;
    void queueRelease (int channel) noexcept override;

private:
    struct Slot
    {
        double timeMs = 0.0;
        int numBytes = 0; // 0: a release of releaseChannel
        int releaseChannel = 0;
        std::array<juce::uint8, maxMessageBytes> bytes {};
    };

    bool push (const Slot& slot, bool mayUseReserve) noexcept;
    void run() override;

    // Sending thread only.
    void sendTracked (const juce::uint8* data, int numBytes);
    void release (int channel);
    void sendOwedNoteOffs (const std::vector<Slot>& pending);

    std::array<std::array<bool, 128>, 16> sounding {};
    // Note-offs that found the queue full: bit (channel * 128 + note); audio thread sets, the
    // sending thread clears.
    std::array<std::atomic<juce::uint32>, 16 * 128 / 32> owedNoteOffs {};

    std::function<void (const juce::MidiMessage&)> send;
    juce::CriticalSection sendLock; // the message thread's sendNow and the sending thread
    juce::AbstractFifo fifo { queueSize };
    std::vector<Slot> slots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWQueuedMidiOutput)
};
