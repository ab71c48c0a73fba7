#include <gtest/gtest.h>

#include <mutex>

#include "processor/KWQueuedMidiOutput.h"

namespace
{
struct Received
{
    std::mutex mutex;
    std::vector<std::pair<juce::MidiMessage, double>> messages;

    size_t size()
    {
        const std::lock_guard<std::mutex> l (mutex);
        return messages.size();
    }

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
} // namespace

TEST (QueuedMidiOutput, QueuedMessagesLeaveInTimeOrderWhenTheyAreDue)
{
    Received received;
    KWQueuedMidiOutput output ([&received] (const juce::MidiMessage& m)
                               {
        const std::lock_guard<std::mutex> l (received.mutex);
        received.messages.emplace_back (m, juce::Time::getMillisecondCounterHiRes()); });
    output.startBackgroundThread();

    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto late = juce::MidiMessage::noteOff (2, 60);
    const auto early = juce::MidiMessage::noteOn (2, 60, (juce::uint8) 90);
    EXPECT_TRUE (output.queue (late.getRawData(), late.getRawDataSize(), now + 40.0));
    EXPECT_TRUE (output.queue (early.getRawData(), early.getRawDataSize(), now));

    ASSERT_TRUE (received.waitFor (2, 2000));
    EXPECT_TRUE (received.messages[0].first.isNoteOn());
    EXPECT_TRUE (received.messages[1].first.isNoteOff());
    EXPECT_GE (received.messages[1].second, now + 40.0);

    output.sendNow (juce::MidiMessage::allNotesOff (2));
    EXPECT_EQ (received.size(), 3u);
    output.stopBackgroundThread();
}

TEST (QueuedMidiOutput, RefusesWhatItCannotHoldAndDropsWhatIsLeftWhenStopped)
{
    Received received;
    KWQueuedMidiOutput output ([&received] (const juce::MidiMessage& m)
                               {
        const std::lock_guard<std::mutex> l (received.mutex);
        received.messages.emplace_back (m, 0.0); });

    std::vector<juce::uint8> longSysex ((size_t) KWQueuedMidiOutput::maxMessageBytes + 1, 0x01);
    longSysex.front() = 0xf0;
    longSysex.back() = 0xf7;
    EXPECT_FALSE (output.queue (longSysex.data(), (int) longSysex.size(), 0.0));

    const auto note = juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100);
    int accepted = 0;

    for (int i = 0; i < KWQueuedMidiOutput::queueSize + 10; ++i)
        accepted += output.queue (note.getRawData(), note.getRawDataSize(), 0.0) ? 1 : 0;

    EXPECT_LT (accepted, KWQueuedMidiOutput::queueSize + 10);
    EXPECT_GE (accepted, KWQueuedMidiOutput::queueSize - 1);

    // Far in the future: still pending when the thread stops, and never sent.
    output.startBackgroundThread();
    ASSERT_TRUE (received.waitFor ((size_t) accepted, 2000));
    const auto far = juce::MidiMessage::noteOff (1, 64);
    EXPECT_TRUE (output.queue (far.getRawData(), far.getRawDataSize(), juce::Time::getMillisecondCounterHiRes() + 60000.0));
    output.stopBackgroundThread();
    EXPECT_EQ (received.size(), (size_t) accepted);
}
