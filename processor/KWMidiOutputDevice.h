#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** One opened MIDI output as the MIDI manager uses it. The system form wraps a juce::MidiOutput;
    tests put a recorder in its place.
*/
class KWMidiOutputDevice
{
public:
    virtual ~KWMidiOutputDevice() = default;

    /** Starts the thread that sends the queued messages. Message thread. */
    virtual void startBackgroundThread() = 0;

    /** Stops that thread; what is still queued leaves at once, in order. May wait for it (up to
        5000 ms). Message thread, never the audio thread.
    */
    virtual void stopBackgroundThread() = 0;

    /** Sends one message at once. Message thread. */
    virtual void sendNow (const juce::MidiMessage& message) = 0;

    /** Queues one message to leave at timeMs (on the juce::Time::getMillisecondCounterHiRes
        scale). False when it cannot be queued (queue full, message too long) and is dropped.
        Audio thread only; never allocates, never waits.
    */
    virtual bool queue (const juce::uint8* data, int numBytes, double timeMs) noexcept = 0;

    /** Queues, after everything queued so far, a note-off for every note this output has sounded
        on the channel (1..16) and not ended, then controller 123 on it. The caller keeps the audio
        thread from queueing meanwhile (the MIDI manager holds its spin lock). Never allocates.
    */
    virtual void queueRelease (int channel) noexcept = 0;
};
