#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "helpers/AllocationCounter.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorScenarios.h"
#include "helpers/TestPlayHead.h"
#include "processor/KWProcessor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maximumBlockSize = 512;

/** Block sizes a host may hand over one after the other, up to the prepared maximum. */
constexpr int blockSizes[] = { 512, 31, 256, 1, 480, 128 };

struct Scenario
{
    const char* name;
    void (*setUp) (KWProcessor&);
    bool playing;
    /** A note-on and, a few blocks later, its note-off in the incoming MIDI. */
    bool noteInput;
    bool producesNotes;
};

struct AudioRun
{
    std::size_t allocations = 0;
    int notesProduced = 0;
};

/** Drives the processor from a thread of its own, as a host's audio thread does, while this
    (message) thread keeps delivering the values' changes. Allocations are counted from the
    second block on.
*/
AudioRun runAudioThread (KWProcessor& processor, TestPlayHead& playHead, int numBlocks, bool noteInput)
{
    AudioRun result;
    std::atomic<bool> done { false };

    juce::AudioBuffer<float> buffer (2, maximumBlockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (64 * 1024);

    std::thread audio ([&]
                       {
                           AllocationCounter counter;

                           for (int block = 0; block < numBlocks; ++block)
                           {
                               if (block == 1)
                                   counter.reset();

                               const auto numSamples = blockSizes[(size_t) block % std::size (blockSizes)];
                               // A view of the host's memory, as hosts hand over: no allocation.
                               juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, numSamples);
                               midi.clear();

                               if (noteInput && block % 3 == 0)
                                   midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, (juce::uint8) 100), numSamples / 2);
                               else if (noteInput && block % 3 == 2)
                                   midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block - 2) % 24), 0);

                               processor.processBlock (view, midi);
                               playHead.advance (numSamples);

                               for (const auto metadata : midi)
                                   if ((metadata.data[0] & 0xf0) == 0x90)
                                       ++result.notesProduced;
                           }

                           result.allocations = counter.getCount();
                           done = true; });

    MessagePump::runUntil ([&]
                           { return done.load(); },
                           60000);
    audio.join();
    return result;
}

const Scenario scenarios[] = {
    { "idle, transport stopped", [] (KWProcessor&) {}, false, false, false },
    { "idle, transport running", [] (KWProcessor&) {}, true, false, false },
    { "note input arpeggio", ProcessorScenarios::arpeggiateNoteInput, true, true, true },
    { "full sequencer of arpeggios", ProcessorScenarios::runFullSequencer, true, false, true },
    { "sequencer, tempo-locked pad and note input",
      [] (KWProcessor& p)
      {
          ProcessorScenarios::runFullSequencer (p);
          ProcessorScenarios::arpeggiateNoteInput (p);
          ProcessorScenarios::holdTempoLockedPad (p);
      },
      true,
      true,
      true },
    { "free pad with note input, transport stopped",
      [] (KWProcessor& p)
      {
          ProcessorScenarios::arpeggiateNoteInput (p);
          ProcessorScenarios::holdTempoLockedPad (p);
      },
      false,
      true,
      true },
};
} // namespace

TEST (KWAudioThreadAllocation, BusyScenariosNeverAllocateAfterTheFirstBlock)
{
    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);

        KWProcessor processor;
        TestPlayHead playHead;
        playHead.playing = scenario.playing;
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, maximumBlockSize);
        scenario.setUp (processor);

        const auto run = runAudioThread (processor, playHead, 400, scenario.noteInput);
        processor.setPlayHead (nullptr);

        EXPECT_EQ (run.allocations, 0u);

        if (scenario.producesNotes)
        {
            EXPECT_GT (run.notesProduced, 0);
        }
    }
}

TEST (KWAudioThreadAllocation, CounterSeesEveryKindOfAllocationOnItsOwnThreadOnly)
{
    // Kept in volatile pointers so the compiler cannot drop a new/delete or malloc/free pair.
    void* volatile kept = nullptr;
    AllocationCounter counter;

    kept = new int (1);
    delete static_cast<int*> (kept);
    kept = new double[4];
    delete[] static_cast<double*> (kept);
    kept = std::malloc (16);
    kept = std::realloc (kept, 4096);
    std::free (kept);
    juce::MidiBuffer grown;
    grown.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 0);
    EXPECT_GE (counter.getCount(), 5u);

    std::atomic<int> stage { 0 };
    std::thread other ([&]
                       {
                           while (stage.load() != 1) {}
                           kept = new int (2);
                           delete static_cast<int*> (kept);
                           stage = 2; });

    counter.reset();
    stage = 1;
    while (stage.load() != 2)
    {
    }
    EXPECT_EQ (counter.getCount(), 0u);
    other.join();
}
