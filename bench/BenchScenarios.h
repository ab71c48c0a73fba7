#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

#include "core/KWScopedDeferNotifications.h"
#include "helpers/EngineRig.h"
#include "helpers/KWRendererTestAccess.h"
#include "helpers/ProcessorScenarios.h"
#include "helpers/TestPlayHead.h"
#include "processor/KWProcessor.h"

/** The set-ups of the benchmarks' scenarios, shared by the benchmarks and the MIDI dump so that
    the dump plays exactly what is measured. The instance's scenarios (ProcessBlockBench) build on
    ProcessorScenarios; the renderer's own (RendererWalkBench) run an EngineRig.
*/
namespace BenchScenarios
{
using ProcessorScenarios::notifyOnly;

constexpr double sampleRate = 48000.0;

/** The renderer alone as a walk scenario runs it: prepared, set up, on the play head (playing or
    stopped).
*/
inline void prepareRig (EngineRig& rig, TestPlayHead& head, bool playing, const std::function<void (EngineRig&)>& setUp)
{
    rig.renderer.prepareToPlay (sampleRate);
    setUp (rig);
    head.playing = playing;
}

/** Four scheduler slots arpeggiating five-note chords in "1/64" steps with swing, each slot in its
    own arpeggiator mode.
*/
inline void armFourArpeggios (KWRenderer& renderer)
{
    const KWArpeggiatorMode modes[] = { KWArpeggiatorMode::up, KWArpeggiatorMode::downAndUp, KWArpeggiatorMode::random, KWArpeggiatorMode::all };
    KWRendererTestAccess inside (renderer);
    KWNoteScheduler* slots[] = { &inside.generatedScheduler, &inside.userScheduler, &inside.noteInputScheduler, &inside.padScheduler };

    for (int i = 0; i < 4; ++i)
    {
        auto chord = ProcessorScenarios::fiveVoiceArpeggio (48 + 7 * i);
        chord.arpeggiatorMode = modes[i];
        chord.arpeggiatorSwing = 64;
        *slots[i] = KWNoteScheduler::fromChord (chord, 1, (int) sampleRate, inside.noteLengths);
    }
}

// The instance's scenarios.

/** The full sequencer with a held tempo-locked pad and an arpeggio of a held incoming note. */
inline void sequencerPadNote (KWProcessor& processor)
{
    ProcessorScenarios::runFullSequencer (processor);
    ProcessorScenarios::arpeggiateNoteInput (processor);
    ProcessorScenarios::holdTempoLockedPad (processor);
}

/** The incoming MIDI of sequencerPadNote: one note-on in the first block, held ever after. */
inline void sequencerPadNoteBlock (juce::MidiBuffer& midi, bool& noteSent)
{
    midi.clear();

    if (! noteSent)
        midi.addEvent (juce::MidiMessage::noteOn (1, 55, (juce::uint8) 100), 0);

    noteSent = true;
}

/** The sequencer on, and the four arpeggios in the instance's renderer. */
inline void fourArpeggios (KWProcessor& processor)
{
    processor.manager.sequencer.enabled.setValue (true, notifyOnly);
    armFourArpeggios (processor.manager.renderer);
}

// The renderer's own scenarios.

/** Both patterns full of one-step arpeggios, steps of 1/64 over the whole 64-step range. */
inline void fullSequencerRig (EngineRig& rig)
{
    auto& sequencer = rig.sequencer;
    sequencer.steps.setValue (64, notifyOnly);
    sequencer.activeRange.setValue (juce::Range<int> (0, 63), notifyOnly);
    sequencer.noteLength.setValue (KWNoteLength::sixtyFourth, notifyOnly);
    sequencer.zadurOzazid.setValue (ProcessorScenarios::arpeggioPattern (36), notifyOnly);
    sequencer.humanChords.setValue (ProcessorScenarios::arpeggioPattern (60), notifyOnly);
    sequencer.enabled.setValue (true, notifyOnly);
}

/** The sequencer on with nothing in its patterns. */
inline void emptySequencerRig (EngineRig& rig)
{
    rig.sequencer.enabled.setValue (true, notifyOnly);
}

/** The sequencer on, and the four arpeggios in the rig's renderer. */
inline void fourArpeggiosRig (EngineRig& rig)
{
    rig.sequencer.enabled.setValue (true, notifyOnly);
    armFourArpeggios (rig.renderer);
}

/** One block of the renderer alone at the head's position, in the event walk or the every-sample
    walk, with the values' notifications deferred as the instance defers them.
*/
inline void renderBlock (EngineRig& rig, TestPlayHead& head, juce::MidiBuffer& midi, int blockSize, bool everySample)
{
    const KWScopedDeferNotifications deferred;
    const auto position = KWRenderer::readPosition (&head);

    if (everySample)
        KWRendererTestAccess (rig.renderer).processEverySample (midi, blockSize, position);
    else
        rig.renderer.processBlock (midi, blockSize, position);
}
} // namespace BenchScenarios
