#include <benchmark/benchmark.h>

#include "processor/KWProcessor.h"

namespace
{
void ProcessBlockIdle (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);

    KWProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (ProcessBlockIdle)->Arg (32)->Arg (128)->Arg (512)->Arg (2048);
