/*
 * Carries notes between the message thread and the audio thread through two fixed queues. Presses
 * reach the listener callbacks, get a millisecond stamp and wait until takePresses places them in
 * a block. Incoming notes take the opposite way: followIncoming queues them and marks the
 * delivery, and applyIncoming replays them into the keyboard state. The replay triggers the same
 * callbacks, so the applying flag has to be set around it, or every incoming note would return as
 * a press.
 */
#include "engine/KWKeyboardHandOver.h"

//==================================================================================================
bool KWKeyboardHandOver::Queue::push (const Event& event) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 + size2 < 1)
        return false;

    events[(size_t) (size1 > 0 ? start1 : start2)] = event;
    // Published after the slot is filled, so the reader cannot see a half-written event.
    fifo.finishedWrite (1);
    return true;
}

template <typename Function>
void KWKeyboardHandOver::Queue::popAll (Function&& f) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

    for (int i = 0; i < size1; ++i)
        f (events[(size_t) (start1 + i)]);

    // The part that wrapped round: four events from slot 510 on are read as 510, 511, then 0, 1.
    for (int i = 0; i < size2; ++i)
        f (events[(size_t) (start2 + i)]);

    // The slots are freed after f has used them, since the writer may refill them at once.
    fifo.finishedRead (size1 + size2);
}

bool KWKeyboardHandOver::Queue::timeSpan (juce::uint32& first, juce::uint32& last) const noexcept
{
    // Without a finishedRead the events stay queued for popAll.
    int start1, size1, start2, size2;
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

    if (size1 + size2 == 0)
        return false;

    first = events[(size_t) start1].time;
    last = size2 > 0 ? events[(size_t) (start2 + size2 - 1)].time : events[(size_t) (start1 + size1 - 1)].time;
    return true;
}

//==================================================================================================
KWKeyboardHandOver::KWKeyboardHandOver (juce::MidiKeyboardState& stateToFollow)
    : state (stateToFollow)
{
    state.addListener (this);
}

KWKeyboardHandOver::~KWKeyboardHandOver()
{
    state.removeListener (this);
}

void KWKeyboardHandOver::takePresses (KWMidiAppender& incoming, int numSamples) noexcept
{
    juce::uint32 first = 0, last = 0;

    if (numSamples <= 0 || ! presses.timeSpan (first, last))
        return;

    // As the framework's keyboard state spreads its queued presses: their times, in milliseconds,
    // scaled onto the block.
    const auto scale = (double) numSamples / (double) (last - first + 1);

    presses.popAll ([&] (const Event& e)
                    {
        // Presses at 1000 and 1009 ms in a block of 480 samples give a scale of 48 and the samples
        // 0 and 432. A press queued after timeSpan looked can lie past the last time; the limit
        // keeps it inside the block.
        const auto at = juce::jlimit (0, numSamples - 1, juce::roundToInt ((double) (e.time - first) * scale));
        incoming.add (e.bytes, 3, at); });
}

void KWKeyboardHandOver::followIncoming (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes < 3)
        return;

    const auto status = data[0] & 0xf0;
    const auto isNote = status == 0x80 || status == 0x90;
    const auto isAllNotesOff = status == 0xb0 && data[1] == 123;

    // The time is 0 because it is not read for incoming notes. An event that was dropped sets no
    // mark.
    if ((isNote || isAllNotesOff) && incomingNotes.push ({ { data[0], data[1], data[2] }, 0 }) && delivery.mark())
        applyIncoming();
}

void KWKeyboardHandOver::applyIncoming()
{
    // Taken before the queue is emptied, so that a note arriving meanwhile leaves a fresh mark.
    delivery.takeMark();
    const juce::ScopedValueSetter<bool> replaying (applying, true);

    incomingNotes.popAll ([this] (const Event& e)
                          { state.processNextMidiEvent (juce::MidiMessage (e.bytes[0], e.bytes[1], e.bytes[2])); });
}

void KWKeyboardHandOver::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (! applying)
        queuePress (juce::MidiMessage::noteOn (channel, note, velocity));
}

void KWKeyboardHandOver::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float)
{
    if (! applying)
        queuePress (juce::MidiMessage::noteOff (channel, note));
}

void KWKeyboardHandOver::queuePress (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    presses.push ({ { data[0], data[1], data[2] }, juce::Time::getMillisecondCounter() });
}
