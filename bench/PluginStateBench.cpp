/*
 * Times saving and restoring a processor's whole state, and switching between sixteen stored
 * sequencer presets, with the patterns filled first in each case. Every benchmark builds its
 * processor and its data before the loop, so only the save, restore or load is measured. The
 * restore reuses one state block captured from the same processor, and the preset loads run with
 * notifications deferred.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "core/KWScopedDeferNotifications.h"
#include "processor/KWManager.h"
#include "processor/KWProcessor.h"
#include "processor/presets/KWPresetBodies.h"

namespace
{
constexpr int notify = 1;

/** Both patterns and the pads full, as a long-used project would hold them. */
void fillPatterns (KWSequencerModel& sequencer)
{
    KWChordList64 pattern;
    // One chord of a single step on each of the 64 steps. The notes climb from 48 to 71 and start
    // over every 24 steps, so step 24 has note 48 again.
    for (int i = 0; i < 64; ++i)
    {
        KWChord chord;
        chord.firstStep = (std::uint8_t) i;
        chord.steps = 1;
        chord.note = (std::uint8_t) (48 + i % 24);
        pattern.push_back (chord);
    }

    KWChordList16 pads;
    for (int i = 0; i < 16; ++i)
    {
        KWChord chord;
        chord.firstStep = (std::uint8_t) i;
        pads.push_back (chord);
    }

    sequencer.zadurOzazid.setValue (pattern, notify);
    sequencer.humanChords.setValue (pattern, notify);
    sequencer.padChords.setValue (pads, notify);
}

void BM_GetStateInformationFullPatterns (benchmark::State& state)
{
    auto processor = std::make_unique<KWProcessor>();
    fillPatterns (processor->manager.sequencer);

    for (auto _ : state)
    {
        // A new block for each pass, so a pass never reuses the memory of the one before; the
        // block's allocation and release are part of the time.
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
}
BENCHMARK (BM_GetStateInformationFullPatterns)->Unit (benchmark::kMicrosecond);

void BM_SetStateInformationFullPatterns (benchmark::State& state)
{
    auto processor = std::make_unique<KWProcessor>();
    fillPatterns (processor->manager.sequencer);

    juce::MemoryBlock block;
    processor->getStateInformation (block);

    for (auto _ : state)
        processor->setStateInformation (block.getData(), (int) block.getSize());
}
BENCHMARK (BM_SetStateInformationFullPatterns)->Unit (benchmark::kMicrosecond);

/** "Load Preset" from the audio thread: the slot's prepared contents are applied, nothing is
    decoded or allocated.
*/
void BM_LoadPresetForPadOnTheAudioThread (benchmark::State& state)
{
    auto processor = std::make_unique<KWProcessor>();
    auto& manager = processor->manager;
    fillPatterns (manager.sequencer);

    std::vector<KWSequencerPreset> presets;
    for (int slot = 0; slot < 16; ++slot)
    {
        KWSequencerPreset preset;
        preset.padIndex = slot;
        preset.name = "Seq #" + juce::String (slot + 1);
        // All sixteen slots get the same captured contents and differ only in index and name, so a
        // load costs about the same whichever slot is next.
        preset.data = KWPresetBodies::writeSequencerPreset (KWPresetBodies::captureSequencer (manager.sequencer));
        presets.push_back (preset);
    }

    // Stored in memory only: the user's presets file is never touched.
    manager.presetsManager.sequencerPresets.setValue (presets, notify);

    // Must come after the setup above, whose writes are meant to notify normally, and must live
    // until the loop ends: it is what makes the loads run as they would on the audio thread.
    const KWScopedDeferNotifications defer;
    int slot = 0;

    for (auto _ : state)
    {
        manager.presetsManager.loadSequencerPresetForPad (slot);
        slot = (slot + 1) % 16;
    }
}
BENCHMARK (BM_LoadPresetForPadOnTheAudioThread)->Unit (benchmark::kMicrosecond);
} // namespace
