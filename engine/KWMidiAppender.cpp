#include "engine/KWMidiAppender.h"

#include <cstring>

void KWMidiAppender::add (const juce::uint8* data, int numBytes, int sample) noexcept
{
    // Only complete channel messages take the short way; system messages keep addEvent's own
    // length rules.
    const auto isChannelMessage = numBytes > 0 && data[0] >= 0x80 && data[0] < 0xf0
                                  && numBytes == juce::MidiMessage::getMessageLengthFromFirstByte (data[0]);

    if (! isChannelMessage || sample < lastSample)
    {
        buffer.addEvent (data, numBytes, sample);
        lastSample = juce::jmax (lastSample, sample);
        return;
    }

    // JUCE's event layout: the sample as int32, the size as uint16, then the bytes.
    juce::uint8 event[sizeof (juce::int32) + sizeof (juce::uint16) + 3];
    const auto time = (juce::int32) sample;
    const auto size = (juce::uint16) numBytes;
    std::memcpy (event, &time, sizeof (time));
    std::memcpy (event + sizeof (time), &size, sizeof (size));
    std::memcpy (event + sizeof (time) + sizeof (size), data, (size_t) numBytes);

    buffer.data.addArray (static_cast<const juce::uint8*> (event), (int) (sizeof (time) + sizeof (size)) + numBytes);
    lastSample = sample;
}

void KWMidiAppender::copyFrom (const juce::MidiBuffer& source) noexcept
{
    buffer.data.clearQuick();
    buffer.data.addArray (source.data.begin(), source.data.size());
    lastSample = source.isEmpty() ? std::numeric_limits<int>::min() : source.getLastEventTime();
}
