/*
 * Runs the processor on a separate thread, block after block, and counts the heap allocations made
 * inside processBlock, which must be zero from the second block on. Each row of the scenario table
 * sets up a processor, is driven by runAudioThread and reports its allocations and note-ons in an
 * AudioRun. Set-up and message delivery stay on the test's own thread meanwhile. A separate test
 * checks the counter itself, since a zero proves nothing unless the counter sees allocations.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "helpers/AllocationCounter.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorScenarios.h"
#include "helpers/TestPlayHead.h"
#include "processor/KWProcessor.h"

namespace KWAudioThreadAllocationTests
{
constexpr double sampleRate = 48000.0;
constexpr int maximumBlockSize = 512;

/** Block sizes a host may hand over one after the other, up to the prepared maximum. */
constexpr int blockSizes[] = { 512, 31, 256, 1, 480, 128 };

/** The incoming MIDI of one block, written the way the host writes it. */
using IncomingMidi = void (*) (juce::MidiBuffer& midi, int numSamples, int block);

/** A note-on and, a few blocks later, its note-off. */
void noteInputEvery3rdBlock (juce::MidiBuffer& midi, int numSamples, int block)
{
    // Block 0 starts note 48 in the middle of the block and block 2 ends it; block 3 starts 51 and
    // block 5 ends it. The note-off subtracts 2 to arrive at the same number as its note-on, and
    // from block 24 the notes start again at 48.
    if (block % 3 == 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, (juce::uint8) 100), numSamples / 2);
    else if (block % 3 == 2)
        midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block - 2) % 24), 0);
}

void flood (juce::MidiBuffer& midi, int numSamples, int block)
{
    // Each block begins at its own multiple of 64, so block 3 starts at 192, and nothing is
    // carried over in a shared variable.
    auto counter = block * 64;
    ProcessorScenarios::floodBlock (midi, numSamples, counter);
}

void diceStorm (juce::MidiBuffer& midi, int numSamples, int)
{
    ProcessorScenarios::diceStormBlock (midi, numSamples);
}

struct Scenario
{
    const char* name;
    void (*setUp) (KWProcessor&);
    bool playing;
    // May be null, in which case the processor gets an empty buffer.
    IncomingMidi incoming;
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
AudioRun runAudioThread (KWProcessor& processor, TestPlayHead& playHead, int numBlocks, IncomingMidi incoming)
{
    AudioRun result;
    std::atomic<bool> done { false };

    juce::AudioBuffer<float> buffer (2, maximumBlockSize);
    // As small as JUCE's VST3 client makes the host's buffer.
    juce::MidiBuffer midi;
    midi.ensureSize (2048);

    std::thread audio ([&]
                       {
                           // Built inside the thread because it counts only the allocations of the
                           // thread it belongs to.
                           AllocationCounter counter;
                           std::size_t inProcessing = 0;

                           for (int block = 0; block < numBlocks; ++block)
                           {

                               const auto numSamples = blockSizes[(size_t) block % std::size (blockSizes)];
                               // A view of the host's memory, as hosts hand over: no allocation.
                               juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, numSamples);
                               // Drops the last block's output but keeps the reserved storage, so
                               // the buffer starts each block empty without having to grow again.
                               midi.clear();

                               if (incoming != nullptr)
                                   incoming (midi, numSamples, block);

                               // Only the processor's own allocations count, from the second block on.
                               const auto before = counter.getCount();
                               processor.processBlock (view, midi);

                               if (block > 0)
                                   inProcessing += counter.getCount() - before;
                               playHead.advance (numSamples);

                               // The mask drops the channel, so a note-on counts on any of the 16
                               // channels.
                               for (const auto metadata : midi)
                                   if ((metadata.data[0] & 0xf0) == 0x90)
                                       ++result.notesProduced;
                           }

                           result.allocations = inProcessing;
                           done = true; });

    MessagePump::runUntil ([&]
                           { return done.load(); },
                           60000);
    // The thread refers to this function's locals, so it must have ended before they go out of
    // scope; the join also makes its writes to result visible here.
    audio.join();
    return result;
}

const Scenario scenarios[] = {
    { "idle, transport stopped", [] (KWProcessor&) {}, false, nullptr, false },
    { "idle, transport running", [] (KWProcessor&) {}, true, nullptr, false },
    { "note input arpeggio", ProcessorScenarios::arpeggiateNoteInput, true, noteInputEvery3rdBlock, true },
    { "full sequencer of arpeggios", ProcessorScenarios::runFullSequencer, true, nullptr, true },
    { "flood of notes and controller dice over the sequencer", ProcessorScenarios::setUpFlood, true, flood, true },
    { "dice storm", ProcessorScenarios::setUpDiceStorm, true, diceStorm, true },
    { "sequencer, tempo-locked pad and note input",
      [] (KWProcessor& p)
      {
          ProcessorScenarios::runFullSequencer (p);
          ProcessorScenarios::arpeggiateNoteInput (p);
          ProcessorScenarios::holdTempoLockedPad (p);
      },
      true,
      noteInputEvery3rdBlock,
      true },
    { "free pad with note input, transport stopped",
      [] (KWProcessor& p)
      {
          ProcessorScenarios::arpeggiateNoteInput (p);
          ProcessorScenarios::holdTempoLockedPad (p);
      },
      false,
      noteInputEvery3rdBlock,
      true },
};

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

        const auto run = runAudioThread (processor, playHead, 400, scenario.incoming);
        // The play head is declared after the processor and destroyed before it, so the processor
        // must let go of the pointer first.
        processor.setPlayHead (nullptr);

        EXPECT_EQ (run.allocations, 0u);

        // A scenario that stayed silent by mistake would pass the allocation check without testing
        // much.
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
    // One each for new, new[], malloc and realloc, and at least one for the MIDI buffer's growth.
    EXPECT_GE (counter.getCount(), 5u);

    std::atomic<int> stage { 0 };
    std::thread other ([&]
                       {
                           while (stage.load() != 1) {}
                           kept = new int (2);
                           delete static_cast<int*> (kept);
                           stage = 2; });

    // Starting the thread may allocate here, so the count is cleared only once it exists. The
    // other thread waits for stage 1 and therefore allocates after this reset.
    counter.reset();
    stage = 1;
    while (stage.load() != 2)
    {
    }
    EXPECT_EQ (counter.getCount(), 0u);
    other.join();
}

} // namespace KWAudioThreadAllocationTests
