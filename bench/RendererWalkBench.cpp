#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/KWScopedDeferNotifications.h"
#include "helpers/EngineRig.h"
#include "helpers/KWRendererTestAccess.h"
#include "helpers/ProcessorScenarios.h"

namespace
{
constexpr double walkSampleRate = 48000.0;
constexpr int notifyOnly = 1;

void fullSequencer (EngineRig& rig)
{
    auto& sequencer = rig.sequencer;
    sequencer.steps.setValue (64, notifyOnly);
    sequencer.activeRange.setValue (juce::Range<int> (0, 63), notifyOnly);
    sequencer.noteLength.setValue (KWNoteLength::sixtyFourth, notifyOnly);
    sequencer.zadurOzazid.setValue (ProcessorScenarios::arpeggioPattern (36), notifyOnly);
    sequencer.humanChords.setValue (ProcessorScenarios::arpeggioPattern (60), notifyOnly);
    sequencer.enabled.setValue (true, notifyOnly);
}

void emptySequencer (EngineRig& rig)
{
    rig.sequencer.enabled.setValue (true, notifyOnly);
}

void fourArpeggios (EngineRig& rig)
{
    rig.sequencer.enabled.setValue (true, notifyOnly);
    auto& renderer = rig.renderer;
    const KWArpeggiatorMode modes[] = { KWArpeggiatorMode::up, KWArpeggiatorMode::downAndUp, KWArpeggiatorMode::random, KWArpeggiatorMode::all };
    KWRendererTestAccess inside (renderer);
    KWNoteScheduler* slots[] = { &inside.generatedScheduler, &inside.userScheduler, &inside.noteInputScheduler, &inside.padScheduler };

    for (int i = 0; i < 4; ++i)
    {
        auto chord = ProcessorScenarios::fiveVoiceArpeggio (48 + 7 * i);
        chord.arpeggiatorMode = modes[i];
        chord.arpeggiatorSwing = 64;
        *slots[i] = KWNoteScheduler::fromChord (chord, 1, (int) walkSampleRate, inside.noteLengths);
    }
}

/** The renderer alone, block after block on this thread; the figure is the median block's share
    of its real-time budget.
*/
void runWalk (benchmark::State& state, bool everySample, bool playing, void (*setUp) (EngineRig&))
{
    const auto blockSize = (int) state.range (0);
    EngineRig rig;
    rig.renderer.prepareToPlay (walkSampleRate);
    setUp (rig);

    TestPlayHead head;
    head.playing = playing;
    juce::MidiBuffer midi;
    midi.ensureSize (64 * 1024);

    const auto runBlock = [&]
    {
        midi.clear();
        const auto start = std::chrono::steady_clock::now();
        {
            const KWScopedDeferNotifications deferred;
            const auto position = KWRenderer::readPosition (&head);

            if (everySample)
                KWRendererTestAccess (rig.renderer).processEverySample (midi, blockSize, position);
            else
                rig.renderer.processBlock (midi, blockSize, position);
        }
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        head.advance (blockSize);
        return seconds;
    };

    for (int i = 0; i < 16; ++i)
        runBlock();

    std::vector<double> seconds;
    seconds.reserve (1 << 20);

    for (auto _ : state)
    {
        const auto s = runBlock();
        state.SetIterationTime (s);

        if (seconds.size() < seconds.capacity())
            seconds.push_back (s);
    }

    std::sort (seconds.begin(), seconds.end());
    const auto median = seconds.empty() ? 0.0 : seconds[seconds.size() / 2];
    state.counters["median_%"] = 100.0 * median / (blockSize / walkSampleRate);
}

void RendererIdleEventWalk (benchmark::State& s)
{
    runWalk (s, false, false, [] (EngineRig&) {});
}
void RendererIdleSampleWalk (benchmark::State& s)
{
    runWalk (s, true, false, [] (EngineRig&) {});
}
void RendererEmptySequencerEventWalk (benchmark::State& s) { runWalk (s, false, true, emptySequencer); }
void RendererEmptySequencerSampleWalk (benchmark::State& s) { runWalk (s, true, true, emptySequencer); }
void RendererSequencerEventWalk (benchmark::State& s) { runWalk (s, false, true, fullSequencer); }
void RendererSequencerSampleWalk (benchmark::State& s) { runWalk (s, true, true, fullSequencer); }
void RendererFourArpeggiosEventWalk (benchmark::State& s) { runWalk (s, false, true, fourArpeggios); }
void RendererFourArpeggiosSampleWalk (benchmark::State& s) { runWalk (s, true, true, fourArpeggios); }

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
