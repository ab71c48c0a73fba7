#pragma once

#include <limits>

#include <juce_audio_basics/juce_audio_basics.h>

/** Writes a block's MIDI into a buffer in time order, each event in constant time.

    juce::MidiBuffer::addEvent searches the buffer from its start for every event, which makes a
    busy block quadratic. Events that come in time order (the renderer's always do) are appended
    at the end instead; anything else still goes through addEvent, so the buffer stays sorted
    whatever the caller does. Nothing allocates while the buffer's storage suffices.

    Only this writer may add to the buffer between two clear() calls. Audio thread.
*/
class KWMidiAppender
{
public:
    explicit KWMidiAppender (juce::MidiBuffer& target) noexcept
        : buffer (target)
    {
    }

    /** Empties the buffer, keeping its storage. */
    void clear() noexcept
    {
        buffer.clear();
        lastSample = std::numeric_limits<int>::min();
    }

    /** Adds one event at the sample; never reorders events of equal time. */
    void add (const juce::uint8* data, int numBytes, int sample) noexcept;
    void add (const juce::MidiMessage& message, int sample) noexcept { add (message.getRawData(), message.getRawDataSize(), sample); }

    /** Replaces the buffer's contents with a copy of another sorted buffer's. */
    void copyFrom (const juce::MidiBuffer& source) noexcept;

private:
    juce::MidiBuffer& buffer;
    int lastSample = std::numeric_limits<int>::min();

    JUCE_DECLARE_NON_COPYABLE (KWMidiAppender)
};
