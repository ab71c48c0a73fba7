/*
 * Runs KWQueuedMidiOutput with a callback that records messages instead of sending them to a port.
 * Messages are queued with a due time in milliseconds on JUCE's high-resolution counter, and a
 * background thread passes them to the callback when they are due. The record is therefore shared
 * between two threads: the callback appends under a mutex, and the tests wait for a count or stop
 * the thread before they read the messages. Together the tests fix the order of sending, what a
 * full queue refuses, and what release and stop still send.
 */
#include <gtest/gtest.h>

#include <array>
#include <mutex>

#include "processor/KWQueuedMidiOutput.h"

namespace KWQueuedMidiOutputTests
{
// The meeting point of the sending thread, which appends, and the test thread, which counts and
// reads.
struct Received
{
    std::mutex mutex;
    // Each message with the time it was handed over, or 0.0 in the tests that look at the order
    // alone.
    std::vector<std::pair<juce::MidiMessage, double>> messages;

    // Takes the lock itself, so a caller must not already hold the mutex, which cannot be locked
    // twice by one thread.
    size_t size()
    {
        const std::lock_guard<std::mutex> l (mutex);
        return messages.size();
    }

    // Polls about once a millisecond and returns true as soon as at least `count` messages are in,
    // or false after the timeout. More than `count` may have arrived by then.
    bool waitFor (size_t count, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (size() < count)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::Thread::sleep (1);
        }

        return true;
    }
};

TEST (QueuedMidiOutput, QueuedMessagesLeaveInTimeOrderWhenTheyAreDue)
{
    Received received;
    KWQueuedMidiOutput output ([&received] (const juce::MidiMessage& m)
                               {
        const std::lock_guard<std::mutex> l (received.mutex);
        received.messages.emplace_back (m, juce::Time::getMillisecondCounterHiRes()); });
    output.startBackgroundThread();

    // The same clock the callback stamps with, so due and sent times can be compared directly.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto late = juce::MidiMessage::noteOff (2, 60);
    const auto early = juce::MidiMessage::noteOn (2, 60, (juce::uint8) 90);
    // Far enough apart that a test thread held up between the two calls still queues both
    // before the later one is due.
    EXPECT_TRUE (output.queue (late.getRawData(), late.getRawDataSize(), now + 250.0));
    // Queued second but due first, so it must overtake the note-off already waiting.
    EXPECT_TRUE (output.queue (early.getRawData(), early.getRawDataSize(), now));

    // Ends the test on a timeout, because the lines below index both messages.
    ASSERT_TRUE (received.waitFor (2, 10000));
    EXPECT_TRUE (received.messages[0].first.isNoteOn());
    EXPECT_TRUE (received.messages[1].first.isNoteOff());
    // Checks only that the message did not leave early. A busy machine may send it later than 250
    // ms, and that is no failure.
    EXPECT_GE (received.messages[1].second, now + 250.0);

    output.sendNow (juce::MidiMessage::allNotesOff (2));
    // No wait is needed: sendNow has called the callback by the time it returns.
    EXPECT_EQ (received.size(), 3u);
    output.stopBackgroundThread();
}

// The background thread is not started until both fills are done, so nothing drains the queue
// while its limits are measured.
TEST (QueuedMidiOutput, RefusesWhatItCannotHoldButNeverANoteOff)
{
    Received received;
    KWQueuedMidiOutput output ([&received] (const juce::MidiMessage& m)
                               {
        const std::lock_guard<std::mutex> l (received.mutex);
        received.messages.emplace_back (m, 0.0); });

    // One byte over the limit, framed as a proper sysex so that its length is what sets it apart.
    std::vector<juce::uint8> longSysex ((size_t) KWQueuedMidiOutput::maxMessageBytes + 1, 0x01);
    longSysex.front() = 0xf0;
    longSysex.back() = 0xf7;
    EXPECT_FALSE (output.queue (longSysex.data(), (int) longSysex.size(), 0.0));

    // Note-ons fill the queue up to the room kept for note-offs.
    int accepted = 0;

    // Tries ten more than the queue's size. The note numbers wrap at 128, so a pitch can be queued
    // several times.
    for (int i = 0; i < KWQueuedMidiOutput::queueSize + 10; ++i)
    {
        const auto note = juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100);
        accepted += output.queue (note.getRawData(), note.getRawDataSize(), 0.0) ? 1 : 0;
    }

    // Together the two bounds allow queueSize - reservedForNoteOffs, or one less.
    EXPECT_LT (accepted, KWQueuedMidiOutput::queueSize - KWQueuedMidiOutput::reservedForNoteOffs + 1);
    EXPECT_GE (accepted, KWQueuedMidiOutput::queueSize - KWQueuedMidiOutput::reservedForNoteOffs - 1);

    // Note-offs for all 128 notes, more than the reserve holds beyond the note-ons' room: every
    // one is taken, queued or owed.
    int offsAccepted = 0;
    for (int round = 0; round < 3; ++round)
        for (int n = 0; n < 128; ++n)
        {
            const auto off = juce::MidiMessage::noteOff (1, n);
            offsAccepted += output.queue (off.getRawData(), off.getRawDataSize(), 0.0) ? 1 : 0;
        }
    EXPECT_EQ (offsAccepted, 3 * 128);

    output.startBackgroundThread();
    // Waits for as many messages as there were note-ons; stopping the thread then sends what is
    // left.
    ASSERT_TRUE (received.waitFor ((size_t) accepted, 10000));
    output.stopBackgroundThread();

    // Every note that sounded has ended.
    std::array<bool, 128> sounding {};
    // Replays the messages in the order they were sent. The last one for each note decides, so a
    // note-on after its final note-off would leave the note marked as sounding.
    for (const auto& [m, time] : received.messages)
    {
        if (m.isNoteOn())
            sounding[(size_t) m.getNoteNumber()] = true;
        else if (m.isNoteOff())
            sounding[(size_t) m.getNoteNumber()] = false;
    }
    for (int n = 0; n < 128; ++n)
        EXPECT_FALSE (sounding[(size_t) n]) << n;
}

TEST (QueuedMidiOutput, ReleaseEndsTheChannelsSoundingNotesAfterEverythingQueuedBeforeIt)
{
    Received received;
    KWQueuedMidiOutput output ([&received] (const juce::MidiMessage& m)
                               {
        const std::lock_guard<std::mutex> l (received.mutex);
        received.messages.emplace_back (m, 0.0); });
    output.startBackgroundThread();

    // Note-ons still waiting for their time on channel 3, one ended already, one on channel 4.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const juce::MidiMessage queued[] = { juce::MidiMessage::noteOn (3, 60, (juce::uint8) 90),
                                         juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90),
                                         juce::MidiMessage::noteOff (3, 64),
                                         juce::MidiMessage::noteOn (3, 67, (juce::uint8) 90),
                                         juce::MidiMessage::noteOn (4, 50, (juce::uint8) 90) };
    double delay = 30.0;
    // The delay grows before it is used, so the five messages are due 35, 40, 45, 50 and 55 ms
    // after now.
    for (const auto& m : queued)
        ASSERT_TRUE (output.queue (m.getRawData(), m.getRawDataSize(), now + (delay += 5.0)));

    // Takes no due time. It is called while the five are still waiting, and must take effect after
    // them rather than at once.
    output.queueRelease (3);
    // Five queued messages, note-offs for 60 and 67, and one controller message. Note 64 was
    // already ended by its own note-off and gets no second one.
    ASSERT_TRUE (received.waitFor (5 + 2 + 1, 10000));
    output.stopBackgroundThread();

    juce::StringArray order;
    // Turns each message into text such as "on 3 60", with channel then note. A controller reads
    // "cc123 3", with its number and the channel.
    for (const auto& [m, time] : received.messages)
        order.add ((m.isNoteOn() ? "on " : m.isNoteOff()  ? "off "
                                       : m.isController() ? "cc" + juce::String (m.getControllerNumber()) + " "
                                                          : "? ")
                   + juce::String (m.getChannel()) + (m.isController() ? juce::String() : " " + juce::String (m.getNoteNumber())));

    // Note 50 on channel 4 has no note-off here: a release touches its own channel. Controller 123
    // is MIDI's All Notes Off.
    EXPECT_EQ (order, juce::StringArray ({ "on 3 60", "on 3 64", "off 3 64", "on 3 67", "on 4 50", "off 3 60", "off 3 67", "cc123 3" }));
}

TEST (QueuedMidiOutput, StoppingSendsWhatIsStillQueuedInOrder)
{
    Received received;
    KWQueuedMidiOutput output ([&received] (const juce::MidiMessage& m)
                               {
        const std::lock_guard<std::mutex> l (received.mutex);
        received.messages.emplace_back (m, 0.0); });
    output.startBackgroundThread();

    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto on = juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100);
    const auto off = juce::MidiMessage::noteOff (1, 64);
    // Due in a minute, and the note-on in half a minute, so neither can leave by its own time
    // during the test.
    EXPECT_TRUE (output.queue (off.getRawData(), off.getRawDataSize(), now + 60000.0));
    EXPECT_TRUE (output.queue (on.getRawData(), on.getRawDataSize(), now + 30000.0));
    output.stopBackgroundThread();

    // Read without waiting, because stopBackgroundThread sends the rest before it returns, sorted
    // by due time and not by the order of queueing.
    ASSERT_EQ (received.size(), 2u);
    EXPECT_TRUE (received.messages[0].first.isNoteOn());
    EXPECT_TRUE (received.messages[1].first.isNoteOff());
}

} // namespace KWQueuedMidiOutputTests
