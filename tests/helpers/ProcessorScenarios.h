#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/KWProcessor.h"

/** Busy configurations of a whole instance, shared by the audio-thread allocation test and the
    processBlock benchmarks. Header only: tests/helpers' sources are also built into the plug-in
    host test, which does not link the instrument's code.

    Every setter runs on the message thread and stores with the notify flag alone (no undo).
*/
namespace ProcessorScenarios
{
using KWWriteFlags::notifyOnly;

/** Default controllers of the mapped actions (action i sits on controller 14 + i). */
constexpr int globalDiceController = 14;
constexpr int sequencerDiceController = 23;
constexpr int loadPreset1Controller = 24;

/** A five-voice arpeggio playing the whole chord ("ALL") on every 1/64 with the widest swing. */
inline KWChord fiveVoiceArpeggio (int note, int firstStep = 0, int steps = 1)
{
    KWChord chord;
    chord.mode = KWChordMode::arp;
    chord.chord = 3; // five notes
    chord.note = (std::uint8_t) note;
    chord.arpeggiatorMode = KWArpeggiatorMode::all;
    chord.arpeggiatorNoteLength = KWNoteLength::sixtyFourth;
    chord.arpeggiatorSwing = 127;
    chord.firstStep = (std::uint8_t) firstStep;
    chord.steps = (std::uint8_t) steps;

    for (auto& inversion : chord.inversions)
        inversion.enabled = 1;

    return chord;
}

/** 64 one-step chords, each a five-voice arpeggio, on notes rising from lowestNote. */
inline KWChordList64 arpeggioPattern (int lowestNote)
{
    KWChordList64 list;

    for (int step = 0; step < 64; ++step)
        list.push_back (fiveVoiceArpeggio (lowestNote + step % 24, step));

    return list;
}

/** Transport-driven sequencer: both patterns full of one-step arpeggios, steps of 1/64 over the
    whole 64-step range.
*/
inline void runFullSequencer (KWProcessor& processor)
{
    auto& sequencer = processor.manager.sequencer;
    sequencer.steps.setValue (64, notifyOnly);
    sequencer.activeRange.setValue (juce::Range<int> (0, 63), notifyOnly);
    sequencer.noteLength.setValue (KWNoteLength::sixtyFourth, notifyOnly);
    sequencer.zadurOzazid.setValue (arpeggioPattern (36), notifyOnly);
    sequencer.humanChords.setValue (arpeggioPattern (60), notifyOnly);
    sequencer.enabled.setValue (true, notifyOnly);
}

/** The dice build five-voice "ALL" arpeggios at 1/64 for incoming notes. */
inline void arpeggiateNoteInput (KWProcessor& processor)
{
    auto& dice = processor.manager.dice;
    dice.chord.setValue (3, notifyOnly);
    dice.chordMode.setValue (KWChordMode::arp, notifyOnly);
    dice.arpeggiatorMode.setValue (KWArpeggiatorMode::all, notifyOnly);
    dice.arpeggiatorNoteLength.setValue (KWNoteLength::sixtyFourth, notifyOnly);
    dice.arpeggiatorSwing.setValue (127, notifyOnly);
    dice.inversions.setValue ({ { { true, 0 }, { true, 0 }, { true, 1 }, { true, -1 }, { true, 0 } } }, notifyOnly);
}

/** A pad held down, playing in time with the host's sixteenths. */
inline void holdTempoLockedPad (KWProcessor& processor)
{
    processor.manager.sequencer.lockPadsToTempo.setValue (true, notifyOnly);
    processor.manager.renderer.setPadsConfiguration (fiveVoiceArpeggio (72));
}

/** One step played over and over with a re-roll after every pass: every step draws the dice's
    infinity groups, lays out a new generated pattern and re-rolls the starting chord.
*/
inline void rerollEveryStep (KWProcessor& processor)
{
    auto& sequencer = processor.manager.sequencer;
    auto& dice = processor.manager.dice;
    runFullSequencer (processor);
    sequencer.activeRange.setValue (juce::Range<int> (0, 0), notifyOnly);
    sequencer.infinityEnabled.setValue (true, notifyOnly);
    sequencer.infinityCycles.setValue (1, notifyOnly);
    dice.inversionsInfinity.setValue (true, notifyOnly);
    dice.velocitiesInfinity.setValue (true, notifyOnly);
    dice.timingsInfinity.setValue (true, notifyOnly);
    dice.syncTimingsInfinity.setValue (true, notifyOnly);
    dice.arpeggiatorModeInfinity.setValue (true, notifyOnly);
}

/** Fills a block with incoming MIDI: a note-on and its note-off every eight samples on a moving
    pitch, and every 32 samples a press of Global Dice, Sequencer Dice and Load Preset 1.
*/
inline void floodBlock (juce::MidiBuffer& midi, int numSamples, int& counter)
{
    midi.clear();

    for (int t = 0; t + 1 < numSamples; t += 8)
    {
        const auto pitch = 36 + (counter++ % 48);
        midi.addEvent (juce::MidiMessage::noteOn (1, pitch, (juce::uint8) 100), t);
        midi.addEvent (juce::MidiMessage::noteOff (1, pitch), t + 1);

        if (t % 32 == 0)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, globalDiceController, 127), t);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, sequencerDiceController, 127), t);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, loadPreset1Controller, 127), t);
        }
    }
}
/** The flood's instance: the full sequencer, arpeggiated note input and a sequence preset on pad 1. */
inline void setUpFlood (KWProcessor& processor)
{
    runFullSequencer (processor);
    arpeggiateNoteInput (processor);
    processor.manager.presetsManager.saveSequencerPreset ("Flood", 0);
}

/** The dice storm's instance: "RANDOM" over 64 steps of 1/64 with 16 chords, a one-step range
    re-rolled at every pass, every trigger and infinity group on.
*/
inline void setUpDiceStorm (KWProcessor& processor)
{
    auto& sequencer = processor.manager.sequencer;
    auto& dice = processor.manager.dice;
    sequencer.enabled.setValue (true, notifyOnly);
    sequencer.rhythmicPreset.setValue (0, notifyOnly);
    sequencer.steps.setValue (64, notifyOnly);
    sequencer.chordsCount.setValue (16, notifyOnly);
    sequencer.noteLength.setValue (KWNoteLength::sixtyFourth, notifyOnly);
    sequencer.activeRange.setValue (juce::Range<int> (0, 0), notifyOnly);
    sequencer.infinityEnabled.setValue (true, notifyOnly);
    sequencer.infinityCycles.setValue (1, notifyOnly);

    for (auto* trigger : { &dice.rootTrigger, &dice.scaleTrigger, &dice.chordTrigger, &dice.inversionsInfinity, &dice.velocitiesInfinity, &dice.timingsInfinity, &dice.syncTimingsInfinity, &dice.arpeggiatorModeInfinity, &dice.arpeggiatorNoteLengthTrigger })
        trigger->setValue (true, notifyOnly);
}

/** The dice storm's block: 16 note-ons, "Sequencer Dice" four times and "Global Dice" once. */
inline void diceStormBlock (juce::MidiBuffer& midi, int numSamples)
{
    midi.clear();

    for (int i = 0; i < 16; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + i, (juce::uint8) 100), (i * numSamples) / 16);

    for (int i = 0; i < 4; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, sequencerDiceController, 127), (i * numSamples) / 4);

    midi.addEvent (juce::MidiMessage::controllerEvent (1, globalDiceController, 127), numSamples / 2);
}
} // namespace ProcessorScenarios
