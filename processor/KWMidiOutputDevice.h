#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** One opened MIDI output as the MIDI manager uses it. The system form wraps a juce::MidiOutput;
    tests put a recorder in its place.
*/
class KWMidiOutputDevice
{
public:
    virtual ~KWMidiOutputDevice() = default;

    /** Starts the thread that sends the messages queued by sendBlock. Message thread. */
    virtual void startBackgroundThread() = 0;

    /** Stops that thread; may wait for it (up to 5000 ms). Message thread, never the audio thread. */
    virtual void stopBackgroundThread() = 0;

    /** Sends one message at once. Message thread. */
    virtual void sendNow (const juce::MidiMessage& message) = 0;

    /** Queues a block: each event leaves at startMs + 1000 * position / sampleRate.
        Audio thread.
    */
    virtual void sendBlock (const juce::MidiBuffer& block, double startMs, double sampleRate) = 0;
};
