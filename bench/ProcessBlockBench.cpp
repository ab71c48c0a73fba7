#include <benchmark/benchmark.h>

#include "processor/KWProcessor.h"

namespace
{
/** A transport that plays on at 120 bpm. */
class PlayingHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeInSamples (timeInSamples);
        info.setIsPlaying (true);
        return info;
    }

    juce::int64 timeInSamples = 0;
};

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

/** Four scheduler slots arpeggiating five-note chords in "1/64" steps with swing, on a running
    transport with the sequencer on: the per-sample loop's busiest steady state.
*/
void ProcessBlockFourArpeggios (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);

    KWProcessor processor;
    PlayingHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, blockSize);
    processor.manager.sequencer.enabled.setValue (true, 1);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    auto& renderer = processor.manager.renderer;
    const KWArpeggiatorMode modes[] = { KWArpeggiatorMode::up, KWArpeggiatorMode::downAndUp, KWArpeggiatorMode::random, KWArpeggiatorMode::all };
    KWNoteScheduler* slots[] = { &renderer.generatedScheduler, &renderer.userScheduler, &renderer.noteInputScheduler, &renderer.padScheduler };

    for (int i = 0; i < 4; ++i)
    {
        KWChord chord;
        chord.mode = KWChordMode::arp;
        chord.chord = 3; // five notes
        chord.note = (std::uint8_t) (48 + 7 * i);
        chord.arpeggiatorMode = modes[i];
        chord.arpeggiatorNoteLength = KWNoteLength::sixtyFourth;
        chord.arpeggiatorSwing = 64;
        for (auto& inversion : chord.inversions)
            inversion.enabled = 1;

        *slots[i] = KWNoteScheduler::fromChord (chord, 1, 48000, renderer.noteLengths);
    }

    for (auto _ : state)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        playHead.timeInSamples += blockSize;
        benchmark::DoNotOptimize (midi.getNumEvents());
    }

    processor.setPlayHead (nullptr);
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (ProcessBlockIdle)->Arg (32)->Arg (128)->Arg (512)->Arg (2048);
BENCHMARK (ProcessBlockFourArpeggios)->Arg (32)->Arg (128)->Arg (512)->Arg (2048);
