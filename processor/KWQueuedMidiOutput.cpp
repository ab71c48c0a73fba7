/*
 * Passes timed MIDI messages from a caller that must not wait to a background thread that sends
 * them when they are due. Callers copy slots into a fixed-size queue; run drains it, sorts by time
 * and sends under sendLock, which sendNow takes too. Note-offs that find no room become bits in
 * owedNoteOffs, and the sounding table, kept by the sending thread, tells which of those notes
 * still need ending.
 */
#include "processor/KWQueuedMidiOutput.h"

#include <algorithm>
#include <cstring>

// A std::function must be copyable, so the device moves into a shared_ptr that the lambda holds;
// it lives as long as the function does.
KWQueuedMidiOutput::KWQueuedMidiOutput (std::unique_ptr<juce::MidiOutput> deviceToUse)
    : KWQueuedMidiOutput ([device = std::shared_ptr<juce::MidiOutput> (std::move (deviceToUse))] (const juce::MidiMessage& m)
                          { device->sendMessageNow (m); })
{
}

KWQueuedMidiOutput::KWQueuedMidiOutput (std::function<void (const juce::MidiMessage&)> sendFunction)
    : juce::Thread ("Tonewisp MIDI output"), send (std::move (sendFunction)), slots ((size_t) queueSize)
{
}

// The thread has to end before the members that run uses are destroyed.
KWQueuedMidiOutput::~KWQueuedMidiOutput() { stopBackgroundThread(); }

void KWQueuedMidiOutput::startBackgroundThread() { startThread (juce::Thread::Priority::high); }

void KWQueuedMidiOutput::stopBackgroundThread() { stopThread (5000); }

void KWQueuedMidiOutput::sendNow (const juce::MidiMessage& message)
{
    // Keeps this message from landing inside a batch of the sending thread. It bypasses
    // sendTracked, so the sounding table does not change.
    const juce::ScopedLock sl (sendLock);
    send (message);
}

namespace
{
// A note-on with velocity 0 also ends a note: 0x90 60 0 counts just as 0x80 60 0 does. The first
// byte is read before the size is tested, so at least one byte is needed.
bool isNoteOff (const juce::uint8* data, int numBytes) noexcept
{
    const auto status = data[0] & 0xf0;
    return numBytes >= 3 && (status == 0x80 || (status == 0x90 && data[2] == 0));
}
} // namespace

bool KWQueuedMidiOutput::push (const Slot& slot, bool mayUseReserve) noexcept
{
    // Ordinary messages are refused once free space is down to the reserve, which leaves those
    // places to note-offs and releases.
    if (! mayUseReserve && fifo.getFreeSpace() <= reservedForNoteOffs)
        return false;

    // The slot becomes visible to the reader when this scope ends at the return, after it has been
    // filled. A full queue gives two empty blocks.
    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 != 1)
        return false;

    auto& target = slots[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)];
    target.timeMs = slot.timeMs;
    target.numBytes = slot.numBytes;
    target.releaseChannel = slot.releaseChannel;
    std::memcpy (target.bytes.data(), slot.bytes.data(), (size_t) slot.numBytes);
    return true;
}

bool KWQueuedMidiOutput::queue (const juce::uint8* data, int numBytes, double timeMs) noexcept
{
    if (numBytes <= 0 || numBytes > maxMessageBytes)
        return false;

    Slot slot;
    slot.timeMs = timeMs;
    slot.numBytes = numBytes;
    std::memcpy (slot.bytes.data(), data, (size_t) numBytes);

    const auto noteOff = isNoteOff (data, numBytes);

    if (push (slot, noteOff))
        return true;

    // Without room even in the reserve, the note is still ended: the sending thread owes it.
    if (noteOff)
    {
        // One bit for each channel and note. Bytes 0x91 60 give 1 * 128 + 60 = 188, which is bit
        // 28 of word 5.
        const auto bit = (data[0] & 0x0f) * 128 + (data[1] & 0x7f);
        owedNoteOffs[(size_t) (bit / 32)].fetch_or ((juce::uint32) 1 << (bit % 32));
        return true;
    }

    return false;
}

void KWQueuedMidiOutput::queueRelease (int channel) noexcept
{
    Slot slot;
    // The clamp keeps channel - 1 a valid index later on. The byte count stays 0, which is how run
    // tells a release from a message.
    slot.releaseChannel = juce::jlimit (1, 16, channel);

    // A release that finds no room falls back on remembering every note of the channel as owed.
    if (! push (slot, true))
        for (int note = 0; note < 128; ++note)
        {
            const auto bit = (slot.releaseChannel - 1) * 128 + note;
            owedNoteOffs[(size_t) (bit / 32)].fetch_or ((juce::uint32) 1 << (bit % 32));
        }
}

// Records what each message does to the sounding notes before sending it. Controllers 123 and 120
// silence a whole channel, so they clear its row. Runs on the sending thread with sendLock held.
void KWQueuedMidiOutput::sendTracked (const juce::uint8* data, int numBytes)
{
    const auto status = data[0] & 0xf0;
    const auto channel = data[0] & 0x0f;

    if (numBytes >= 3 && status == 0x90 && data[2] > 0)
        sounding[(size_t) channel][(size_t) (data[1] & 0x7f)] = true;
    else if (isNoteOff (data, numBytes))
        sounding[(size_t) channel][(size_t) (data[1] & 0x7f)] = false;
    else if (numBytes >= 3 && status == 0xb0 && (data[1] == 123 || data[1] == 120))
        sounding[(size_t) channel].fill (false);

    send (juce::MidiMessage (data, numBytes));
}

void KWQueuedMidiOutput::release (int channel)
{
    // Channels are 1 to 16 here, but rows of the table count from 0.
    auto& notes = sounding[(size_t) (channel - 1)];

    for (int note = 0; note < 128; ++note)
    {
        if (notes[(size_t) note])
        {
            notes[(size_t) note] = false;
            send (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0));
        }
    }

    // Also reaches notes that the table does not know, such as those started through sendNow.
    send (juce::MidiMessage::controllerEvent (channel, 123, 0));
}

void KWQueuedMidiOutput::sendOwedNoteOffs (const std::vector<Slot>& pending)
{
    for (size_t word = 0; word < owedNoteOffs.size(); ++word)
    {
        // Works on a snapshot: a bit set by a caller after this load waits for the next pass.
        const auto bits = owedNoteOffs[word].load();

        for (int b = 0; bits != 0 && b < 32; ++b)
        {
            if ((bits & ((juce::uint32) 1 << b)) == 0)
                continue;

            const auto index = (int) word * 32 + b;
            const auto channel = index / 128;
            const auto note = index % 128;

            // An owed note-off waits for its note-on while that is still queued.
            const auto noteOnWaiting = std::any_of (pending.begin(), pending.end(), [&] (const Slot& s)
                                                    { return s.numBytes >= 3 && s.bytes[0] == (juce::uint8) (0x90 | channel)
                                                             && s.bytes[1] == note && s.bytes[2] > 0; });

            // Clearing the bit now would leave the note hanging once its queued note-on goes out.
            // If the note is already sounding, it is ended at once.
            if (noteOnWaiting && ! sounding[(size_t) channel][(size_t) note])
                continue;

            // Clears this bit alone and atomically, so bits that callers set meanwhile survive.
            // When the note is not sounding, the debt is dropped without sending anything.
            owedNoteOffs[word].fetch_and (~((juce::uint32) 1 << b));

            if (sounding[(size_t) channel][(size_t) note])
            {
                const juce::uint8 off[] = { (juce::uint8) (0x80 | channel), (juce::uint8) note, 0 };
                sendTracked (off, 3);
            }
        }
    }
}

void KWQueuedMidiOutput::run()
{
    // Messages taken from the queue wait here, in time order, until they are due. A release
    // goes after everything queued before it.
    std::vector<Slot> pending;
    pending.reserve ((size_t) queueSize);
    double latestQueued = 0.0;

    const auto take = [&] (const Slot& slot)
    {
        pending.push_back (slot);

        // A release carries no time of its own and takes the latest one seen so far. After
        // messages for 100 and 250 it gets 250, and the stable sort keeps it behind both.
        if (slot.numBytes == 0)
            pending.back().timeMs = latestQueued;
        else
            latestQueued = juce::jmax (latestQueued, slot.timeMs);
    };

    const auto sendSlot = [this] (const Slot& slot)
    {
        if (slot.numBytes == 0)
            release (slot.releaseChannel);
        else
            sendTracked (slot.bytes.data(), slot.numBytes);
    };

    for (;;)
    {
        // Read before the queue is drained, so the last pass still takes everything queued before
        // the stop was asked for.
        const auto exiting = threadShouldExit();

        {
            // The inner block ends the read before anything is sent, which gives the slots back to
            // callers early.
            const auto scope = fifo.read (fifo.getNumReady());

            for (int i = 0; i < scope.blockSize1; ++i)
                take (slots[(size_t) (scope.startIndex1 + i)]);

            for (int i = 0; i < scope.blockSize2; ++i)
                take (slots[(size_t) (scope.startIndex2 + i)]);
        }

        // Stable, so messages with equal times leave in the order they were queued.
        std::stable_sort (pending.begin(), pending.end(), [] (const Slot& a, const Slot& b)
                          { return a.timeMs < b.timeMs; });

        // When stopping, everything still queued leaves at once, in order.
        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto due = exiting ? pending.end()
                                 : std::find_if (pending.begin(), pending.end(), [now] (const Slot& s)
                                                 { return s.timeMs > now; });

        {
            const juce::ScopedLock sl (sendLock);

            for (auto it = pending.begin(); it != due; ++it)
                sendSlot (*it);

            // Sent messages must be gone before the owed note-offs are looked at, or their
            // note-ons would still seem to be waiting. On the last pass nothing is left pending,
            // so no owed note-off is held back.
            pending.erase (pending.begin(), due);
            sendOwedNoteOffs (pending);
        }

        if (exiting)
            break;

        // Sleeps about a millisecond between passes, which bounds how late a due message is
        // noticed; stopping the thread wakes it sooner.
        wait (1);
    }
}
