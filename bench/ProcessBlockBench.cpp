#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

#include "BenchInstance.h"
#include "helpers/AllocationCounter.h"

namespace juce
{
// JUCE's own dispatch step (the library is built without modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using BenchScenarios::sampleRate;

/** A host's audio thread: runs one block at a time when asked, timing only the block itself and
    counting the allocations it makes. The message thread that asks keeps dispatching meanwhile,
    so the values' listeners run beside the audio thread as they do in a host.
*/
class AudioThread
{
public:
    explicit AudioThread (std::function<void()> blockToRun)
        : block (std::move (blockToRun)), thread ([this]
                                                  { run(); })
    {
    }

    ~AudioThread()
    {
        request.store (quit);
        thread.join();
    }

    /** Runs one block on the audio thread; returns the seconds it took. Message thread. */
    double runBlock()
    {
        request.store (work);

        while (request.load() != idle)
            juce::dispatchNextMessageOnSystemQueue (true);

        return lastSeconds;
    }

    /** Allocations on the audio thread since the last call. Between blocks only. */
    std::size_t takeAllocations() noexcept
    {
        const auto n = allocations.exchange (0);
        return n;
    }

private:
    enum State
    {
        idle,
        work,
        quit
    };

    void run()
    {
        // Hosts run their audio threads at a real-time priority; where the system allows it, so
        // does this one (otherwise it competes with everything else on the machine).
        sched_param parameters {};
        parameters.sched_priority = sched_get_priority_min (SCHED_FIFO) + 10;
        realTime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;

        AllocationCounter counter;

        for (;;)
        {
            const auto r = request.load();

            if (r == quit)
                return;

            if (r != work)
            {
                std::this_thread::yield();
                continue;
            }

            counter.reset();
            const auto start = std::chrono::steady_clock::now();
            block();
            const auto end = std::chrono::steady_clock::now();
            lastSeconds = std::chrono::duration<double> (end - start).count();
            allocations.fetch_add (counter.getCount());
            request.store (idle);
        }
    }

public:
    /** Whether the thread got its real-time priority (read after the first block). */
    std::atomic<bool> realTime { false };

private:
    std::function<void()> block;
    std::atomic<int> request { idle };
    std::atomic<std::size_t> allocations { 0 };
    double lastSeconds = 0.0;
    std::thread thread;
};

/** Everything one scenario needs: an instance on a playing or stopped transport, the incoming
    MIDI of each block, and the figures as shares of a block's real-time budget.
*/
void runScenario (benchmark::State& state, bool playing, const std::function<void (KWProcessor&)>& setUp, const std::function<void (juce::MidiBuffer&, int)>& fillIncoming = {})
{
    const auto blockSize = (int) state.range (0);

    BenchInstance instance (playing, blockSize, setUp);
    auto& midi = instance.midi;

    AudioThread audio ([&instance]
                       { instance.runBlock(); });

    // The host fills the incoming MIDI before it calls the block: not part of the figures.
    const auto runBlock = [&]
    {
        if (fillIncoming)
            fillIncoming (midi, blockSize);
        else
            midi.clear();

        return audio.runBlock();
    };

    // The first blocks take their patterns and warm the caches; they are not part of the figures.
    for (int i = 0; i < 16; ++i)
        runBlock();

    audio.takeAllocations();

    std::vector<double> seconds;
    seconds.reserve (1 << 20);

    // The events each block reads and writes: what the busy scenarios' cost follows.
    std::int64_t eventsIn = 0, eventsOut = 0, blocks = 0;

    for (auto _ : state)
    {
        if (fillIncoming)
            fillIncoming (midi, blockSize);
        else
            midi.clear();

        eventsIn += midi.getNumEvents();
        const auto s = audio.runBlock();
        state.SetIterationTime (s);
        eventsOut += midi.getNumEvents();
        ++blocks;

        if (seconds.size() < seconds.capacity())
            seconds.push_back (s);
    }

    const auto budget = blockSize / sampleRate;
    std::sort (seconds.begin(), seconds.end());
    const auto median = seconds.empty() ? 0.0 : seconds[seconds.size() / 2];
    const auto worst = seconds.empty() ? 0.0 : seconds.back();
    const auto p99 = seconds.empty() ? 0.0 : seconds[seconds.size() * 99 / 100];

    state.counters["events_in"] = blocks > 0 ? (double) eventsIn / (double) blocks : 0.0;
    state.counters["events_out"] = blocks > 0 ? (double) eventsOut / (double) blocks : 0.0;
    state.counters["median_%"] = 100.0 * median / budget;
    state.counters["p99_%"] = 100.0 * p99 / budget;
    state.counters["worst_%"] = 100.0 * worst / budget;
    state.counters["realtime"] = audio.realTime.load() ? 1.0 : 0.0;
    state.counters["allocs"] = benchmark::Counter ((double) audio.takeAllocations());
    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** (a) Nothing to play: the transport stops and no chord is held. */
void ProcessBlockIdle (benchmark::State& state)
{
    runScenario (state, false, [] (KWProcessor&) {});
}

/** (b) Both patterns full of one-step "ALL" arpeggios at 1/64, swing 127, on a running transport. */
void ProcessBlockSequencer (benchmark::State& state)
{
    runScenario (state, true, ProcessorScenarios::runFullSequencer);
}

/** (c) As (b), with a held tempo-locked pad and an arpeggio of a held incoming note. */
void ProcessBlockSequencerPadNote (benchmark::State& state)
{
    auto noteSent = false;

    runScenario (state, true, BenchScenarios::sequencerPadNote, [&noteSent] (juce::MidiBuffer& midi, int)
                 { BenchScenarios::sequencerPadNoteBlock (midi, noteSent); });
}

/** (d) One active step with a re-roll after every pass: re-roll and generation on every step. */
void ProcessBlockRerollEveryStep (benchmark::State& state)
{
    runScenario (state, true, ProcessorScenarios::rerollEveryStep);
}

/** (e) A flood of note-ons with Global Dice, Sequencer Dice and Load Preset pressed by controller,
    over the running sequencer; a sequencer preset sits on pad 1.
*/
void ProcessBlockFlood (benchmark::State& state)
{
    auto counter = 0;

    runScenario (state, true, ProcessorScenarios::setUpFlood, [&counter] (juce::MidiBuffer& midi, int numSamples)
                 { ProcessorScenarios::floodBlock (midi, numSamples, counter); });
}

/** The dice work the audio thread can be asked for in one block: 16 note-ons with every trigger
    and infinity group on, "Sequencer Dice" four times over 64 steps of "RANDOM" with 16 chords,
    "Global Dice", and the sequencer wrapping a one-step range in "1/64" steps with an infinity
    re-roll (and a new pattern) at every pass, its chords re-rolled as they start.
*/
void ProcessBlockDiceStorm (benchmark::State& state)
{
    runScenario (state, true, ProcessorScenarios::setUpDiceStorm, ProcessorScenarios::diceStormBlock);
}

/** Four scheduler slots arpeggiating five-note chords in "1/64" steps with swing, on a running
    transport with the sequencer on: the per-sample loop's busiest steady state.
*/
void ProcessBlockFourArpeggios (benchmark::State& state)
{
    runScenario (state, true, BenchScenarios::fourArpeggios);
}

void blockSizes (benchmark::internal::Benchmark* b)
{
    b->Arg (32)->Arg (128)->Arg (512)->Arg (2048)->UseManualTime()->Unit (benchmark::kMicrosecond);
}
} // namespace

BENCHMARK (ProcessBlockIdle)->Apply (blockSizes);
BENCHMARK (ProcessBlockSequencer)->Apply (blockSizes);
BENCHMARK (ProcessBlockSequencerPadNote)->Apply (blockSizes);
BENCHMARK (ProcessBlockRerollEveryStep)->Apply (blockSizes);
BENCHMARK (ProcessBlockFlood)->Apply (blockSizes);
BENCHMARK (ProcessBlockDiceStorm)->Apply (blockSizes);
BENCHMARK (ProcessBlockFourArpeggios)->Apply (blockSizes);
