#include <benchmark/benchmark.h>

#include "processor/KWStandaloneSynth.h"

namespace
{
/** One 512-sample block of the preview synthesiser with the given number of held notes. */
void StandaloneSynthRender (benchmark::State& state)
{
    const auto numNotes = (int) state.range (0);
    constexpr int blockSize = 512;

    KWStandaloneSynth synth;
    synth.setCurrentPlaybackSampleRate (48000.0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer start;

    for (int n = 0; n < numNotes; ++n)
        start.addEvent (juce::MidiMessage::noteOn (1 + n / 12, 36 + n, 0.8f), 0);

    buffer.clear();
    synth.render (buffer, start);

    const juce::MidiBuffer none;

    for (auto _ : state)
    {
        buffer.clear();
        synth.render (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** The same block with the built-in sound switched off and faded out: nothing should be done. */
void StandaloneSynthRenderSwitchedOff (benchmark::State& state)
{
    constexpr int blockSize = 512;

    KWStandaloneSynth synth;
    synth.setCurrentPlaybackSampleRate (48000.0);
    synth.setEnabled (false);

    juce::AudioBuffer<float> buffer (2, blockSize);
    const juce::MidiBuffer none;
    synth.render (buffer, none);

    for (auto _ : state)
    {
        synth.render (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (StandaloneSynthRender)->Arg (0)->Arg (1)->Arg (5)->Arg (40);
BENCHMARK (StandaloneSynthRenderSwitchedOff);
