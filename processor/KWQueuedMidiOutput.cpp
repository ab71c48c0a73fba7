#include "processor/KWQueuedMidiOutput.h"

#include <algorithm>
#include <cstring>

KWQueuedMidiOutput::KWQueuedMidiOutput (std::unique_ptr<juce::MidiOutput> deviceToUse)
    : KWQueuedMidiOutput ([device = std::shared_ptr<juce::MidiOutput> (std::move (deviceToUse))] (const juce::MidiMessage& m)
                          { device->sendMessageNow (m); })
{
}

KWQueuedMidiOutput::KWQueuedMidiOutput (std::function<void (const juce::MidiMessage&)> sendFunction)
    : juce::Thread ("Tonewisp MIDI output"), send (std::move (sendFunction)), slots ((size_t) queueSize)
{
}

KWQueuedMidiOutput::~KWQueuedMidiOutput() { stopBackgroundThread(); }

void KWQueuedMidiOutput::startBackgroundThread() { startThread (juce::Thread::Priority::high); }

void KWQueuedMidiOutput::stopBackgroundThread() { stopThread (5000); }

void KWQueuedMidiOutput::sendNow (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (sendLock);
    send (message);
}

bool KWQueuedMidiOutput::queue (const juce::uint8* data, int numBytes, double timeMs) noexcept
{
    if (numBytes <= 0 || numBytes > maxMessageBytes)
        return false;

    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 != 1)
        return false;

    auto& slot = slots[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)];
    slot.timeMs = timeMs;
    slot.numBytes = numBytes;
    std::memcpy (slot.bytes.data(), data, (size_t) numBytes);
    return true;
}

void KWQueuedMidiOutput::run()
{
    // Messages taken from the queue wait here, in time order, until they are due.
    std::vector<Slot> pending;
    pending.reserve ((size_t) queueSize);

    while (! threadShouldExit())
    {
        {
            const auto scope = fifo.read (fifo.getNumReady());

            for (int i = 0; i < scope.blockSize1; ++i)
                pending.push_back (slots[(size_t) (scope.startIndex1 + i)]);

            for (int i = 0; i < scope.blockSize2; ++i)
                pending.push_back (slots[(size_t) (scope.startIndex2 + i)]);
        }

        std::stable_sort (pending.begin(), pending.end(), [] (const Slot& a, const Slot& b)
                          { return a.timeMs < b.timeMs; });

        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto due = std::find_if (pending.begin(), pending.end(), [now] (const Slot& s)
                                       { return s.timeMs > now; });

        {
            const juce::ScopedLock sl (sendLock);

            for (auto it = pending.begin(); it != due; ++it)
                send (juce::MidiMessage (it->bytes.data(), it->numBytes));
        }

        pending.erase (pending.begin(), due);
        wait (1);
    }
}
