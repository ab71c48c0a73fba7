#pragma once

#include <atomic>
#include <utility>

#include <juce_audio_basics/juce_audio_basics.h>

#include "core/KWChord.h"
#include "core/KWListener.h"
#include "core/KWUndoManager.h"
#include "core/KWValue.h"
#include "engine/KWBlockTransport.h"
#include "engine/KWControllerActions.h"
#include "engine/KWEngineContext.h"
#include "engine/KWKeyboardHandOver.h"
#include "engine/KWMidiAppender.h"
#include "engine/KWNoteLedger.h"
#include "engine/KWNoteScheduler.h"
#include "engine/KWPadsAndNoteInput.h"
#include "engine/KWStepClock.h"

struct KWRendererTestAccess;

/** The engine that turns chords and host time into MIDI, once per audio block.

    The message thread talks to it only through the flags (requestAllNotesOff, the pad hand-over,
    the pattern connections) and the on-screen keyboard's state; everything else runs on the audio
    thread, which is marked as deferring, so the values written here reach listeners on their next
    timer tick and record no undo.

    The renderer has the block's transport follow the host, walks the block from event to event
    and publishes what it plays; its parts do the rest: the note ledger (every note that leaves), the step clock
    (sequence playback), the pads and note input, and the controller actions.
*/
class KWRenderer : public KWListener
{
public:
    /** What the renderer reads of the play head, with the gaps already filled by the caller:
        a bpm that is not a positive finite number keeps the last valid tempo (120 at first).
    */
    using Position = KWBlockTransport::HostPosition;

    /** The play head's position as the renderer reads it: no play head or no tempo leaves bpm 0
        (the renderer keeps its last valid tempo), no time leaves 0, no musical position leaves
        hasPpqPosition clear, no transport is stopped. Audio thread; never allocates.
    */
    static Position readPosition (juce::AudioPlayHead* head);

    /** Host tempi outside this range are held at its nearest end. */
    static constexpr double minimumHostBpm = KWBlockTransport::minimumHostBpm;
    static constexpr double maximumHostBpm = KWBlockTransport::maximumHostBpm;

    /** Message thread; built before the sequencer model (only the undo manager is used here). */
    explicit KWRenderer (KWEngineContext& engineContext);
    ~KWRenderer() override;

    /** Message thread, once the sequencer model exists: binds the two
        patterns so that every change raises that pattern's changed flag.
    */
    void connectSequences();

    /** Host's thread, between blocks. Stores the rate and empties the schedulers. Notes still
        sounding are not forgotten: their note-offs and controller 123 leave in the next block.
    */
    void prepareToPlay (double newSampleRate);

    /** Host's thread, between blocks: the rate prepareToPlay stored (44100 before it). */
    double getSampleRate() const noexcept { return transport.sampleRate; }

    /** Audio thread only; never allocates. Reads the block's incoming MIDI and replaces it with
        exactly the MIDI produced in the block.

        The block is walked from one event sample to the next (incoming MIDI, step boundaries,
        scheduler note times, the pad grid, hand-overs seen at the block's start), so its cost
        grows with what happens in it, not with its length; the samples in between, where nothing
        can happen, are passed in one go. The result is what visiting every sample produces.
    */
    void processBlock (juce::MidiBuffer& midi, int numSamples, const Position& position);

    /** Any thread ("Panic"): the next block sends note-offs for everything and controller 123. */
    void requestAllNotesOff() noexcept;

    /** Any thread: the index in the generated pattern of the chord covering the playing step, or -1. */
    int getPlayingStepIndex() const;

    /** Message thread, inside a reset's transaction: "bpm" back to 90 with undo. */
    void resetTempo();

    /** Any thread: press a pad (the chord is taken by the next block; two presses before it
        looks count as the later one). Never allocates; takes the pad's spin lock for one copy.
    */
    void setPadsConfiguration (const KWChord& chord) noexcept;

    /** Any thread: release the pad. */
    void releasePadChord() noexcept;

    /** Any thread (the pads panel's mouse-up): clears the held pad and raises the pad-change
        flag, so the next block ends the sounding pad chord and publishes playedChord as not
        sounding. Never allocates; takes the pad's spin lock for one store.
    */
    void requestPadChordRestart() noexcept;

    /** Any thread: the pattern changed; the audio thread takes a fresh copy at its next look. */
    void markGeneratedSequenceChanged() noexcept;
    void markUserSequenceChanged() noexcept;

    /** The output sample at which an incoming event at a buffer position is handled: events in
        the host's pre-roll are handled at the first processed sample and events past the block at
        its last, so no note-off is ever lost. Blocks made only of pre-roll handle them at their
        last sample.
    */
    static int handlingSample (int eventPosition, int firstProcessedSample, int numSamples) noexcept;

    /** The chord every chord value starts with and returns to: velocities 100, "1/8", absolute. */
    static KWChord emptyChord() noexcept { return {}; }

    //==============================================================================================
    using ChordPair = KWNoteLedger::ChordPair;

    /** The on-screen keyboard's state. Message thread only: its presses reach the audio thread,
        and the incoming notes it shows come back, through keyboardHandOver.
    */
    juce::MidiKeyboardState keyboardState;
    KWKeyboardHandOver keyboardHandOver { keyboardState };
    KWValue<KWKeyBitset, DummyUndoManager> heldKeys;
    KWValue<int, DummyUndoManager> currentStep;
    KWValue<double, KWUndoManager> bpm { 90.0 };
    KWValue<ChordPair, DummyUndoManager> playedChord { ChordPair { false, emptyChord() } };
    KWValue<ChordPair, DummyUndoManager> sequencerChord { ChordPair { false, emptyChord() } };
    KWValue<bool, DummyUndoManager> sequencerRunning;
    KWValue<bool, DummyUndoManager> synthIsEnabled { true };
    /** True once note input (external MIDI or the on-screen keyboard) has played a chord; pad
        presses leave it alone. The pads panel sets it false after storing the played chord in an
        empty pad. Not saved.
    */
    KWValue<bool, DummyUndoManager> hasPlayedChord { false };

    KWEngineContext& context;

private:
    /** The tests' and benchmarks' one way inside. */
    friend struct KWRendererTestAccess;

    /** processBlock's body; everySample visits every sample instead of jumping between events
        (the reference the event walk is tested against).
    */
    void renderBlock (juce::MidiBuffer& midi, int numSamples, const Position& position, bool everySample);
    /** The first sample after t, at most limit, at which anything can happen: the earliest that
        the renderer and its parts name.
    */
    int nextEventSample (int t, int limit) const noexcept;
    /** Passes the quiet samples from .. to - 1 as visiting each would; each part passes its own. */
    void skipQuietSamples (int from, int to) noexcept;
    /** The pad follows the host's sixteenths (renderPadChordSynced) rather than starting at once. */
    bool padsLockedToTempo() const noexcept;

    /** Follows the host into the block's transport and hands the parts what it did. */
    void updateTransport (int numSamples, const Position& position) noexcept;
    void answerAllNotesOff() noexcept;
    void runSample (int t) noexcept;
    void dispatch (const juce::MidiMessage& message, int t) noexcept;
    void emptySchedulers() noexcept;

    // Audio-thread state of the current block.
    KWBlockTransport transport;

    /** The produced MIDI of the block; sized in prepareToPlay. */
    juce::MidiBuffer output;
    /** The block's incoming MIDI with the on-screen keyboard's events merged in; sized in
        prepareToPlay. Audio thread only.
    */
    juce::MidiBuffer incoming;
    /** Time-ordered writers of the two buffers above. Audio thread only. */
    KWMidiAppender outputWriter { output };
    KWMidiAppender incomingWriter { incoming };

    std::atomic<bool> allNotesOffRequested { false };

    KWNoteLedger ledger { context, transport, outputWriter, heldKeys, sequencerChord };
    KWStepClock stepClock { context, transport, ledger, sequencerChord, currentStep, sequencerRunning };
    KWPadsAndNoteInput padsAndNotes { context, transport, ledger, playedChord, hasPlayedChord };
    KWControllerActions controllerActions { context, stepClock, padsAndNotes };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWRenderer)
};
