/*
 * Times BenchScenarios::renderBlock for four setups, each in a pair of benchmarks that differ only
 * in everySample, so the two walks can be compared at equal block sizes. Each benchmark hands its
 * setup and transport state to runWalk, which prepares the rig, warms it up, times the blocks and
 * reports the median.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchScenarios.h"

namespace
{
using BenchScenarios::sampleRate;

/** The renderer alone, block after block on this thread; the figure is the median block's share
    of its real-time budget.
*/
void runWalk (benchmark::State& state, bool everySample, bool playing, void (*setUp) (EngineRig&))
{
    const auto blockSize = (int) state.range (0);
    EngineRig rig;
    TestPlayHead head;
    BenchScenarios::prepareRig (rig, head, playing, setUp);
    juce::MidiBuffer midi;
    midi.ensureSize (64 * 1024);

    // Clearing the buffer and advancing the head stay outside the two clock reads; the head moves
    // only after rendering, so the next block starts where this one ended.
    const auto runBlock = [&]
    {
        midi.clear();
        const auto start = std::chrono::steady_clock::now();
        BenchScenarios::renderBlock (rig, head, midi, blockSize, everySample);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        head.advance (blockSize);
        return seconds;
    };

    // Warm-up: these times are dropped, but rig and head carry on, so measuring starts sixteen
    // blocks in.
    for (int i = 0; i < 16; ++i)
        runBlock();

    std::vector<double> seconds;
    seconds.reserve (1 << 20);

    for (auto _ : state)
    {
        const auto s = runBlock();
        // Needed in every iteration, since walkBlockSizes asks for manual time.
        state.SetIterationTime (s);

        // Once the reserved 1048576 entries are full, later blocks miss the median, but the vector
        // never reallocates between blocks.
        if (seconds.size() < seconds.capacity())
            seconds.push_back (s);
    }

    std::sort (seconds.begin(), seconds.end());
    const auto median = seconds.empty() ? 0.0 : seconds[seconds.size() / 2];
    // For example, at 48000 Hz a 512-sample block lasts about 10.67 ms, so a 0.1 ms median gives
    // about 0.94.
    state.counters["median_%"] = 100.0 * median / (blockSize / sampleRate);
}

void RendererIdleEventWalk (benchmark::State& s)
{
    runWalk (s, false, false, [] (EngineRig&) {});
}
void RendererIdleSampleWalk (benchmark::State& s)
{
    runWalk (s, true, false, [] (EngineRig&) {});
}
void RendererEmptySequencerEventWalk (benchmark::State& s) { runWalk (s, false, true, BenchScenarios::emptySequencerRig); }
void RendererEmptySequencerSampleWalk (benchmark::State& s) { runWalk (s, true, true, BenchScenarios::emptySequencerRig); }
void RendererSequencerEventWalk (benchmark::State& s) { runWalk (s, false, true, BenchScenarios::fullSequencerRig); }
void RendererSequencerSampleWalk (benchmark::State& s) { runWalk (s, true, true, BenchScenarios::fullSequencerRig); }
void RendererFourArpeggiosEventWalk (benchmark::State& s) { runWalk (s, false, true, BenchScenarios::fourArpeggiosRig); }
void RendererFourArpeggiosSampleWalk (benchmark::State& s) { runWalk (s, true, true, BenchScenarios::fourArpeggiosRig); }

void walkBlockSizes (benchmark::internal::Benchmark* b)
{
    b->Arg (32)->Arg (512)->Arg (2048)->UseManualTime()->Unit (benchmark::kMicrosecond);
}
} // namespace

BENCHMARK (RendererIdleEventWalk)->Apply (walkBlockSizes);
BENCHMARK (RendererIdleSampleWalk)->Apply (walkBlockSizes);
BENCHMARK (RendererEmptySequencerEventWalk)->Apply (walkBlockSizes);
BENCHMARK (RendererEmptySequencerSampleWalk)->Apply (walkBlockSizes);
BENCHMARK (RendererSequencerEventWalk)->Apply (walkBlockSizes);
BENCHMARK (RendererSequencerSampleWalk)->Apply (walkBlockSizes);
BENCHMARK (RendererFourArpeggiosEventWalk)->Apply (walkBlockSizes);
BENCHMARK (RendererFourArpeggiosSampleWalk)->Apply (walkBlockSizes);
