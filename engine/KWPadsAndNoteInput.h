#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "engine/KWBlockTransport.h"
#include "engine/KWNoteLedger.h"

struct KWRendererTestAccess;

/** The renderer's live chords: the pressed pad (free or locked to the host's sixteenths) and the
    chord built on each incoming note, both published as playedChord.

    Pads are pressed and released from any thread (the pads panel or a controller action); the
    rest runs on the audio thread. Never allocates; a press takes the pad's spin lock for one copy.
*/
class KWPadsAndNoteInput
{
public:
    KWPadsAndNoteInput (KWEngineContext& engineContext, const KWBlockTransport& blockTransport, KWNoteLedger& noteLedger, KWNoteLedger::ChordValue& playedChord, KWValue<bool, DummyUndoManager>& hasPlayedChord) noexcept;

    /** Any thread: press a pad (the chord is taken by the next block; two presses before it
        looks count as the later one).
    */
    void setPadsConfiguration (const KWChord& chord) noexcept;

    /** Any thread: release the pad. */
    void releasePadChord() noexcept;

    /** Any thread: playedChord changed; a running note-input arpeggio takes the edit. */
    void markPlayedChordPending() noexcept;

    /** Between blocks: the pad counts as released, without a hand-over. */
    void forgetHeldPad() noexcept;

    /** Releases the note-input chord, then the pad chord, at t (clearing the sequencer chord). */
    void releaseAll (int t) noexcept;

    /** Empties both schedulers without note-offs. */
    void emptySchedulers() noexcept;

    /** The live edit of a note-input arpeggio, then the note-input scheduler at t. */
    void renderPlayedChord (int t) noexcept;
    void renderPadChordFree (int t) noexcept;
    void renderPadChordSynced (int t, double sixteenthPosition) noexcept;
    void handleNote (const juce::MidiMessage& message, int t) noexcept;

    /** At a block's start: the live chords' arpeggios take the block's note lengths. */
    void followTempo() noexcept;

    /** At a block's start: what the host did, as the block's transport found it. After a
        recount, a sixteenth the last block counted and the host has not reached is waited for
        again by a tempo-locked pad.
    */
    void followHost (KWBlockTransport::Motion motion) noexcept { recountPending = motion == KWBlockTransport::Motion::recounted; }

    /** The first sample after t, at most limit, at which the live chords may act: a scheduler's
        next note, the sixteenth a waiting tempo-locked pad starts on (lockedToTempo: the pad is
        rendered by renderPadChordSynced), or t + 1 while a hand-over waits.
    */
    int nextEventSample (int t, int limit, bool lockedToTempo) const noexcept;

    /** Passes the quiet samples from .. to - 1, where nextEventSample found nothing, as rendering
        each would (lockedToTempo as there).
    */
    void skipQuietSamples (int from, int to, bool lockedToTempo) noexcept;

private:
    friend struct KWRendererTestAccess;

    /** The whole sixteenths since host time 0 at a sixteenth position. */
    static std::int32_t wholeSixteenths (double sixteenthPosition) noexcept
    {
        return (std::int32_t) (juce::int64) std::floor (sixteenthPosition);
    }

    /** Takes the pad hand-over: whether it changed, and the held flag. */
    bool takePadHandOver (bool& held) noexcept;
    KWChord takePadChord() noexcept;
    void endPadChord (int t) noexcept;

    KWEngineContext& context;
    const KWBlockTransport& transport;
    KWNoteLedger& ledger;
    KWNoteLedger::ChordValue& playedChord;
    KWValue<bool, DummyUndoManager>& hasPlayedChord;

    KWNoteScheduler noteInputScheduler;
    KWNoteScheduler padScheduler;

    KWChord padChord;
    /** padChord and padHeld are written and read together under padLock, so a press is never
        seen half-written. Written by whoever presses a pad (message or audio thread).
    */
    juce::SpinLock padLock;
    std::atomic<bool> padHeld { false };
    std::atomic<bool> padsChanged { false };
    bool padStarted = false;
    std::int32_t lastPadSixteenth = 0;
    /** The block was recounted; the tempo-locked pad has not compared counts yet. */
    bool recountPending = false;

    std::atomic<bool> playedChordChanged { false };

    JUCE_DECLARE_NON_COPYABLE (KWPadsAndNoteInput)
};
