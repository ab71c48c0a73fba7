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

/** The dice work the audio thread can be asked for in one block: 16 note-ons with every trigger
    and infinity group on, "Sequencer Dice" four times over 64 steps of "RANDOM" with 16 chords,
    "Global Dice", and the sequencer wrapping a one-step range in "1/64" steps with an infinity
    re-roll (and a new pattern) at every pass, its chords re-rolled as they start.
*/
void ProcessBlockDiceStorm (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);

    KWProcessor processor;
    PlayingHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, blockSize);

    auto& sequencer = processor.manager.sequencer;
    auto& dice = processor.manager.dice;
    sequencer.enabled.setValue (true, 1);
    sequencer.rhythmicPreset.setValue (0, 1);
    sequencer.steps.setValue (64, 1);
    sequencer.chordsCount.setValue (16, 1);
    sequencer.noteLength.setValue (KWNoteLength::sixtyFourth, 1);
    sequencer.activeRange.setValue (juce::Range<int> (0, 0), 1);
    sequencer.infinityEnabled.setValue (true, 1);
    sequencer.infinityCycles.setValue (1, 1);

    for (auto* trigger : { &dice.rootTrigger, &dice.scaleTrigger, &dice.chordTrigger, &dice.inversionsInfinity, &dice.velocitiesInfinity, &dice.timingsInfinity, &dice.syncTimingsInfinity, &dice.arpeggiatorModeInfinity, &dice.arpeggiatorNoteLengthTrigger })
        trigger->setValue (true, 1);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer incoming, midi;

    for (int i = 0; i < 16; ++i)
        incoming.addEvent (juce::MidiMessage::noteOn (1, 48 + i, (juce::uint8) 100), (i * blockSize) / 16);

    for (int i = 0; i < 4; ++i)
        incoming.addEvent (juce::MidiMessage::controllerEvent (1, 23, 127), (i * blockSize) / 4);

    incoming.addEvent (juce::MidiMessage::controllerEvent (1, 14, 127), blockSize / 2);

    for (auto _ : state)
    {
        midi = incoming;
        processor.processBlock (buffer, midi);
        playHead.timeInSamples += blockSize;
        benchmark::DoNotOptimize (midi.getNumEvents());
    }

    processor.setPlayHead (nullptr);
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (ProcessBlockDiceStorm)->Arg (32)->Arg (128)->Arg (512)->Arg (2048);
BENCHMARK (ProcessBlockIdle)->Arg (32)->Arg (128)->Arg (512)->Arg (2048);
BENCHMARK (ProcessBlockFourArpeggios)->Arg (32)->Arg (128)->Arg (512)->Arg (2048);
