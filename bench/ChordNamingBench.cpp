#include <benchmark/benchmark.h>

#include "core/KWChordNaming.h"
#include "core/KWStepSequence.h"
#include "core/KWTheoryTables.h"

namespace
{
// A panel names up to 64 pattern chords and 16 pads on a refresh: every root, type and scale.
void ChordNameEveryType (benchmark::State& state)
{
    KWChord chord;
    chord.note = 60;
    for (auto& inversion : chord.inversions)
        inversion.enabled = 1;

    int row = 0;

    for (auto _ : state)
    {
        chord.chord = (std::uint8_t) (row % numChordTypes);
        chord.root = (std::uint8_t) (row % 12);
        chord.scale = (std::uint8_t) (row % numScales);
        chord.absolute = (std::uint8_t) (row & 1);
        ++row;
        benchmark::DoNotOptimize (KWChordNaming::getChordName (chord));
    }
}

// The audio thread rebuilds a playback copy whenever a pattern changes.
void AssignFullPattern (benchmark::State& state)
{
    KWChordList64 list;
    for (int i = 0; i < 64; ++i)
    {
        KWChord chord;
        chord.firstStep = (std::uint8_t) i;
        chord.steps = 4;
        list.push_back (chord);
    }

    KWStepSequence sequence;

    for (auto _ : state)
    {
        KWPattern::assignChordList (sequence, list);
        benchmark::DoNotOptimize (sequence.stepTable.data());
    }
}
} // namespace

BENCHMARK (ChordNameEveryType);
BENCHMARK (AssignFullPattern);
