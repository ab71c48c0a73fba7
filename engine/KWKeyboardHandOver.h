#pragma once

#include <array>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include "core/KWDeliveryTick.h"
#include "engine/KWMidiAppender.h"

/** The on-screen keyboard's way to the audio thread and back, with no lock between the two.

    The framework's keyboard state locks around its listener calls and its allocations, so only
    the message thread ever touches it. Its key presses are queued here for the audio thread,
    which merges them into the next block's incoming MIDI; the notes the audio thread receives
    are queued back and applied to the state on the message thread, so the state still shows what
    the incoming MIDI holds. Each queue has one writer and one reader and a fixed size: an event
    that finds its queue full is dropped.
*/
class KWKeyboardHandOver : private juce::MidiKeyboardState::Listener
{
public:
    /** Message thread (or before a message manager exists); the state must outlive this. */
    explicit KWKeyboardHandOver (juce::MidiKeyboardState& stateToFollow);
    ~KWKeyboardHandOver() override;

    /** Audio thread. Adds the presses queued since the last call to a block's MIDI, spread over
        the block by the times they were made; an empty block leaves them queued. Never allocates
        while the buffer's storage suffices.
    */
    void takePresses (KWMidiAppender& incoming, int numSamples) noexcept;

    /** Audio thread. Queues a note-on, note-off or all-notes-off of the incoming MIDI for the
        state to follow; anything else is ignored.
    */
    void followIncoming (const juce::uint8* data, int numBytes) noexcept;

    /** Message thread. Applies the incoming notes queued so far to the state; the values' 25 ms
        delivery tick does it after the audio thread queued some.
    */
    void applyIncoming();

    /** Events each queue holds. */
    static constexpr int queueSize = 512;

private:
    struct Event
    {
        juce::uint8 bytes[3];
        juce::uint32 time;
    };

    class Queue
    {
    public:
        bool push (const Event& event) noexcept;

        /** Calls f for every queued event in order, then frees them. Reader only. */
        template <typename Function>
        void popAll (Function&& f) noexcept;

        /** The first and last queued event's times; false when empty. Reader only. */
        bool timeSpan (juce::uint32& first, juce::uint32& last) const noexcept;

    private:
        juce::AbstractFifo fifo { queueSize };
        std::array<Event, queueSize> events {};
    };

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    void queuePress (const juce::MidiMessage& message);

    juce::MidiKeyboardState& state;
    Queue presses;
    Queue incomingNotes;
    /** Set while the state replays incoming notes, whose listener calls are not presses. */
    bool applying = false;
    /** Last member: leaves the tick before the queues go. */
    KWDeliveryTick::Registration delivery { [] (void* owner)
                                            { static_cast<KWKeyboardHandOver*> (owner)->applyIncoming(); },
                                            this };

    JUCE_DECLARE_NON_COPYABLE (KWKeyboardHandOver)
};
