/*
 * Feeds the same events to a juce::MidiBuffer through addEvent and to a second buffer through the
 * appender, then compares the two event by event. The buffer filled by addEvent is the reference
 * for order and content. Finally the written buffer is copied through another appender and the raw
 * bytes are compared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/KWMidiAppender.h"

namespace KWMidiAppenderTests
{
struct Added
{
    int sample;
    juce::MidiMessage message;
};

// Copies each message out, because the metadata met while iterating only points into the buffer's
// bytes.
std::vector<std::pair<int, juce::MidiMessage>> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<std::pair<int, juce::MidiMessage>> result;
    for (const auto metadata : buffer)
        result.emplace_back (metadata.samplePosition, metadata.getMessage());
    return result;
}

TEST (KWMidiAppender, BufferMatchesAddEventWhateverTheOrder)
{
    const juce::uint8 sysex[] = { 0x01, 0x02, 0x03, 0x04 };

    const struct
    {
        const char* name;
        std::vector<Added> adds;
    } cases[] = {
        { "in time order, ties kept in order",
          { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, { 0, juce::MidiMessage::noteOff (1, 60) }, { 5, juce::MidiMessage::controllerEvent (2, 123, 0) }, { 9, juce::MidiMessage::noteOn (3, 61, (juce::uint8) 1) } } },
        { "an earlier event after later ones",
          { { 10, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, { 3, juce::MidiMessage::noteOff (1, 62) }, { 10, juce::MidiMessage::noteOff (1, 60) }, { 7, juce::MidiMessage::controllerEvent (1, 1, 64) } } },
        { "system and short messages among channel messages",
          { { 1, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, { 2, juce::MidiMessage::createSysExMessage (sysex, 4) }, { 2, juce::MidiMessage::programChange (1, 5) }, { 4, juce::MidiMessage::noteOff (1, 60) } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MidiBuffer expected, written;
        KWMidiAppender writer (written);
        // An event at 50 is added and cleared first. All the real events lie earlier, so a last
        // position that survived the clear would make them look out of order, and leftover bytes
        // would show up as an extra event.
        writer.add (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1), 50);
        writer.clear();

        for (const auto& a : c.adds)
        {
            expected.addEvent (a.message, a.sample);
            writer.add (a.message, a.sample);
        }

        const auto e = eventsOf (expected);
        const auto w = eventsOf (written);
        // Stops the test when the counts differ, since the loop below uses one index for both
        // lists.
        ASSERT_EQ (w.size(), e.size());

        for (size_t i = 0; i < e.size(); ++i)
        {
            EXPECT_EQ (w[i].first, e[i].first) << i;
            EXPECT_TRUE (w[i].second.getDescription() == e[i].second.getDescription()) << i;
        }

        juce::MidiBuffer copy;
        KWMidiAppender (copy).copyFrom (written);
        EXPECT_EQ (copy.data, written.data);
    }
}

} // namespace KWMidiAppenderTests
