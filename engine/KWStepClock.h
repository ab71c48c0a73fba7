#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "core/KWStepSequence.h"
#include "engine/KWBlockTransport.h"
#include "engine/KWNoteLedger.h"

struct KWRendererTestAccess;

/** The renderer's sequence playback: the playback copies of the two patterns, their schedulers
    and the step clock that walks the active range while the host transport plays.

    The changed flags are raised from any thread; everything else runs on the audio thread and
    never allocates.
*/
class KWStepClock
{
public:
    KWStepClock (KWEngineContext& engineContext, const KWBlockTransport& blockTransport, KWNoteLedger& noteLedger, KWNoteLedger::ChordValue& sequencerChord, KWValue<int, DummyUndoManager>& currentStep, KWValue<bool, DummyUndoManager>& sequencerRunning) noexcept;

    /** Any thread: the pattern changed; the audio thread takes a fresh copy. */
    void markGeneratedSequenceChanged() noexcept;
    void markUserSequenceChanged() noexcept;

    /** Takes the patterns whose changed flags are set (generated first), each copied under its
        value's spin lock. At the start of every block, at each step start and at the block's end;
        an action that changes a pattern within the block only raises its flag.
    */
    void syncSequences() noexcept;

    /** The sequencer's share of sample t before any scheduler plays: the step clock (while the
        transport plays and the sequencer is on), the published step, a transport stop, and the
        release of patterns that are switched off.
    */
    void beginSample (int t) noexcept;

    /** The two patterns' schedulers at t, generated first. */
    void renderSchedulers (int t) noexcept;

    /** Releases both patterns' chords at t, clearing the sequencer chord. */
    void releasePatterns (int t) noexcept;

    /** Empties both schedulers without note-offs. */
    void emptySchedulers() noexcept;

    /** At a block's start: the patterns' arpeggios take the block's note lengths. */
    void followTempo() noexcept;

    /** The first sample after t, at most limit, at which the step clock or a pattern's chord may
        act: the next step boundary, a scheduler's next note, or t + 1 while the clock waits to
        start or to stop.
    */
    int nextEventSample (int t, int limit) const noexcept;

    /** Passes the quiet samples from .. to - 1, where nextEventSample found nothing, as running
        each would: the clock's last position and both schedulers move on.
    */
    void skipQuietSamples (int from, int to) noexcept;

    /** The sequencer steps. */
    bool isRunning() const noexcept { return running; }

    /** At a block's start: what the host did, as the block's transport found it. A move waits
        for the step clock to join the new position (a stopped transport drops it); after a
        recount the clock's count is compared with the host's once, at its first sample.
    */
    void followHost (KWBlockTransport::Motion motion) noexcept;

private:
    friend struct KWRendererTestAccess;

    /** The length of one step in samples at the block's tempo, from the sequencer's note length. */
    double stepLength() const noexcept;

    /** The step clock at output sample t: joins the host's count, and where a step starts plays
        it. Only while the transport plays and the sequencer is on.
    */
    void runStepClock (int t) noexcept;
    /** Takes what the host did into the clock at sample t, whose count is n and coordinate c:
        a move releases the patterns and makes the clock join anew, a recount compares the counts.
        Whether a step starts at t, where crossed says whether the count crossed a boundary.
    */
    bool joinHostCount (int t, std::int32_t n, double c, bool crossed) noexcept;
    /** A recounted block's first count n against the last one: whether a step starts. */
    bool takeRecount (std::int32_t n, bool crossed) noexcept;
    /** A step starts at t: ends the chords of the step that was playing, moves to the next step
        of the active range (or joins the host's step, hostStep), and starts the new step's chords.
    */
    void playStep (int t, double hostStep) noexcept;
    /** Releases each pattern whose chord ends with the step that was playing (last: the range's end). */
    void endChordsOfStep (int t, int last) noexcept;
    /** Moves to the next step of first..last, wrapping to first, where a new pass begins. */
    void advanceStep (int t, int first, int last) noexcept;
    /** A pass through the active range begins at t: the patterns end, and every
        "infinityCycles" passes the generated pattern is re-rolled.
    */
    void beginPass (int t) noexcept;
    /** Joins the host's step as if the clock had run since host time 0. */
    void joinHostStep (double hostStep, int first, int last) noexcept;
    /** Starts the user chord of the current step, unless it is already sounding. */
    void renderUserSequence (int t) noexcept;
    /** Starts the generated chord of the current step, re-rolling its infinity groups first. */
    void renderGeneratedSequence (int t) noexcept;
    std::pair<int, int> activeSteps() const noexcept;

    KWEngineContext& context;
    const KWBlockTransport& transport;
    KWNoteLedger& ledger;
    KWNoteLedger::ChordValue& sequencerChord;
    KWValue<int, DummyUndoManager>& currentStep;
    KWValue<bool, DummyUndoManager>& sequencerRunning;

    KWStepSequence generatedSequence;
    KWStepSequence userSequence;

    KWNoteScheduler generatedScheduler;
    KWNoteScheduler userScheduler;

    std::atomic<bool> generatedSequenceChanged { false };
    std::atomic<bool> userSequenceChanged { false };

    /** Linear mode: the pattern's chord was cut by the other pattern's chord and stays silent
        until one of its chords starts at its first step.
    */
    bool generatedCutByLinear = false;
    bool userCutByLinear = false;

    bool running = false;
    std::int32_t stepPosition = 0;
    double lastStepFraction = 0.0;
    std::int32_t lastStepNumber = 0;
    std::int32_t infinityCount = 0;
    /** The host moved while playing (a loop or a locate); the step clock has not joined yet. */
    bool positionJumped = false;
    /** The block was recounted; the clock has not compared counts yet. */
    bool recountPending = false;
    /** After a recount, the step the clock played before the host's count reached it: its
        boundary, once the count reaches it, starts nothing.
    */
    bool awaitingPlayedStep = false;
    std::int32_t playedStepNumber = 0;

    JUCE_DECLARE_NON_COPYABLE (KWStepClock)
};
