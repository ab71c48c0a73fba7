#include <benchmark/benchmark.h>

#include "core/KWRandom.h"
#include "core/KWScopedDeferNotifications.h"
#include "engine/KWDiceModel.h"
#include "processor/KWManager.h"
#include "processor/KWProcessor.h"

namespace
{
// What the audio thread does for every incoming note-on: the trigger and infinity re-roll, then
// the chord build, with every trigger and infinity switch on.
void DiceNoteOnRollAndBuild (benchmark::State& state)
{
    KWProcessor processor;
    auto& dice = processor.manager.dice;

    for (auto* flag : { &dice.rootTrigger, &dice.scaleTrigger, &dice.chordTrigger, &dice.inversionsInfinity, &dice.velocitiesInfinity, &dice.timingsInfinity, &dice.syncTimingsInfinity, &dice.arpeggiatorModeInfinity, &dice.arpeggiatorNoteLengthTrigger })
        flag->setValue (true, KWValue<bool>::notify);

    const KWScopedDeferNotifications defer;
    getThreadRandom().setSeed (7);
    int note = 0;

    for (auto _ : state)
    {
        dice.rollTriggers();
        auto chord = dice.createChord (36 + (note++ & 63));
        benchmark::DoNotOptimize (chord);
    }
}

// The re-roll of one generated chord at its start, with every group drawn.
void DiceRollChordInfinity (benchmark::State& state)
{
    KWProcessor processor;
    auto& dice = processor.manager.dice;
    dice.arpeggiatorNoteLengthTrigger.setValue (true, KWValue<bool>::notify);

    KWChord chord;
    chord.inversionsInfinity = chord.velocitiesInfinity = chord.timingsInfinity = chord.syncTimingsInfinity = 1;
    chord.arpeggiatorModeInfinity = 1;

    const KWScopedDeferNotifications defer;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (dice.rollChordInfinity (chord));
        benchmark::ClobberMemory();
    }
}

// A user edit of a selected pattern step: the write-back copies and stores the 64-chord list.
void AdapterStepEdit (benchmark::State& state)
{
    KWProcessor processor;
    auto& manager = processor.manager;
    auto& adapter = manager.dice.adapter;

    KWChordList64 pattern;
    for (int i = 0; i < 64; ++i)
    {
        KWChord chord;
        chord.firstStep = (std::uint8_t) i;
        chord.steps = 1;
        pattern.push_back (chord);
    }

    manager.sequencer.zadurOzazid.setValue (pattern, KWValue<bool>::notify);
    adapter.selectStep (32);
    int swing = 0;

    for (auto _ : state)
        adapter.arpeggiatorSwing.setValue (++swing & 127, KWValue<int>::notify);
}
} // namespace

BENCHMARK (DiceNoteOnRollAndBuild);
BENCHMARK (DiceRollChordInfinity);
BENCHMARK (AdapterStepEdit);
