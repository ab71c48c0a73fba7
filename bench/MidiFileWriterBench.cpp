#include <benchmark/benchmark.h>

#include "engine/KWMidiFileWriter.h"
#include "processor/KWManager.h"
#include "processor/KWProcessor.h"

namespace
{
KWChordList64 fullPattern (KWChordMode mode, int note)
{
    KWChordList64 list;

    for (int step = 0; step < 64; step += 2)
    {
        KWChord chord;
        chord.mode = mode;
        chord.arpeggiatorMode = KWArpeggiatorMode::upAndDown;
        chord.arpeggiatorNoteLength = KWNoteLength::sixtyFourth;
        chord.note = (std::uint8_t) note;
        chord.firstStep = (std::uint8_t) step;
        chord.steps = 2;
        chord.timings = { { 0, 20, 40, 60, 80 } };

        for (auto& inversion : chord.inversions)
            inversion.enabled = 1;

        list.push_back (chord);
    }

    return list;
}

// The message thread's work for "DRAG SEQ" on a full sequence: 64 steps of "1/16" (15360 ticks)
// for both patterns, one arpeggiated at "1/64", one timed, with pitches shared between them.
void MidiFileRenderFullSequence (benchmark::State& state)
{
    const auto generated = fullPattern (KWChordMode::arp, 48);
    const auto user = fullPattern (KWChordMode::time, 48);

    for (auto _ : state)
    {
        auto track = KWMidiFileWriter::renderSequence (240, 120.0, { 0, 63 }, 0, true, generated, true, user, {});
        benchmark::DoNotOptimize (track.getNumEvents());
    }
}

// The same sequence rendered and written to a file through its temporary sibling.
void MidiFileWriteFullSequence (benchmark::State& state)
{
    KWProcessor processor;
    const auto generated = fullPattern (KWChordMode::arp, 48);
    const auto user = fullPattern (KWChordMode::time, 48);
    const juce::TemporaryFile target (".mid");

    for (auto _ : state)
    {
        auto written = KWMidiFileWriter::writeSequenceMidiFile (processor.manager, target.getFile(), { 0, 63 }, 0, true, generated, true, user);
        benchmark::DoNotOptimize (written);
    }
}
} // namespace

BENCHMARK (MidiFileRenderFullSequence)->Unit (benchmark::kMillisecond);
BENCHMARK (MidiFileWriteFullSequence)->Unit (benchmark::kMillisecond);
