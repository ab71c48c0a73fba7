/*
 * Turns the host's transport position into sequencer steps and hands the chords that start there
 * to the note ledger. For each sample run, beginSample lets the step clock find a boundary, and
 * playStep ends old chords, moves the step and starts new ones; renderSchedulers then plays what
 * the two schedulers hold. Playback reads private copies of the patterns, refreshed by
 * syncSequences when a changed flag is up. followHost must come before the block's first sample,
 * because it sets the marks that the clock consumes there. nextEventSample and skipQuietSamples
 * form a pair that jumps over samples without changing the outcome.
 */
#include "engine/KWStepClock.h"

#include <cmath>

#include "core/KWSequencerModel.h"
#include "engine/KWBlockTransport.h"
#include "engine/KWDiceModel.h"

KWStepClock::KWStepClock (KWEngineContext& engineContext, const KWBlockTransport& blockTransport, KWNoteLedger& noteLedger, KWNoteLedger::ChordValue& sequencerChordValue, KWValue<int, DummyUndoManager>& currentStepValue, KWValue<bool, DummyUndoManager>& sequencerRunningValue) noexcept
    : context (engineContext), transport (blockTransport), ledger (noteLedger), sequencerChord (sequencerChordValue), currentStep (currentStepValue), sequencerRunning (sequencerRunningValue)
{
}

void KWStepClock::markGeneratedSequenceChanged() noexcept
{
    generatedSequenceChanged.exchange (true);
}

void KWStepClock::markUserSequenceChanged() noexcept
{
    userSequenceChanged.exchange (true);
}

void KWStepClock::syncSequences() noexcept
{
    auto& sequencer = context.sequencer;

    // The flag is cleared before the copy is taken. A change marked during the copy raises it
    // again, so the next call copies once more and no change is lost.
    if (generatedSequenceChanged.exchange (false))
        KWPattern::assignChordList (generatedSequence, sequencer.zadurOzazid.getValue());

    if (userSequenceChanged.exchange (false))
        KWPattern::assignChordList (userSequence, sequencer.humanChords.getValue());
}

void KWStepClock::beginSample (int t) noexcept
{
    auto& sequencer = context.sequencer;
    const auto sequencerEnabled = sequencer.enabled.getValue();

    // With the clock idle, a step remembered from a recount is dropped; otherwise it could silence
    // a boundary after the next start.
    if (transport.isPlaying && sequencerEnabled)
        runStepClock (t);
    else
        awaitingPlayedStep = false;

    // Published after the clock has run, so a step that starts at t is shown at t.
    currentStep.setValue (stepPosition, KWWriteFlags::notifyOnly);

    auto stopped = false;

    // The stop is noticed here once, at the first sample where the clock still runs but the
    // transport does not. The pass count restarts, while stepPosition keeps its place.
    if (running && ! transport.isPlaying)
    {
        infinityCount = 0;
        running = false;
        sequencerRunning.setValue (false, KWWriteFlags::notifyOnly);
        stopped = true;
    }

    if (! sequencerEnabled || stopped)
    {
        releasePatterns (t);
    }
    else
    {
        // A pattern switched off alone is released by itself, so the other one goes on sounding.
        if (! sequencer.robotEnabled.getValue())
            ledger.releaseNotes (generatedScheduler, t, true);

        if (! sequencer.humanEnabled.getValue())
            ledger.releaseNotes (userScheduler, t, true);
    }
}

void KWStepClock::renderSchedulers (int t) noexcept
{
    ledger.renderScheduler (generatedScheduler, t);
    ledger.renderScheduler (userScheduler, t);
}

void KWStepClock::releasePatterns (int t) noexcept
{
    ledger.releaseNotes (generatedScheduler, t, true);
    ledger.releaseNotes (userScheduler, t, true);
}

void KWStepClock::emptySchedulers() noexcept
{
    generatedScheduler = {};
    userScheduler = {};
}

void KWStepClock::followTempo() noexcept
{
    generatedScheduler.setStepLength (transport.noteLengths);
    userScheduler.setStepLength (transport.noteLengths);
}

// Each search takes the result so far as its limit, so the value returned is the earliest of the
// step boundary and both schedulers' next notes.
int KWStepClock::nextEventSample (int t, int limit) const noexcept
{
    if (limit <= t + 1)
        return t + 1;

    auto next = limit;

    if (transport.isPlaying && context.sequencer.enabled.getValue())
    {
        const auto length = stepLength();

        if (length > 0.0)
        {
            // A clock that is not running may start at any sample: each one is visited.
            if (! running)
                return t + 1;

            next = transport.nextClockStep (t, next, length);
        }
    }

    // The stop is taken at the next sample.
    if (running && ! transport.isPlaying)
        return t + 1;

    next = KWNoteLedger::nextNoteSample (generatedScheduler, t, next);
    return KWNoteLedger::nextNoteSample (userScheduler, t, next);
}

void KWStepClock::skipQuietSamples (int from, int to) noexcept
{
    const auto count = to - from;

    if (count <= 0)
        return;

    if (transport.isPlaying && context.sequencer.enabled.getValue())
    {
        const auto length = stepLength();

        if (length > 0.0)
        {
            // Where runStepClock leaves them after the last of the samples.
            const auto c = transport.clockCoordinate (to - 1, length);
            const auto whole = std::floor (c);
            lastStepNumber = (std::int32_t) (juce::int64) whole;
            lastStepFraction = c - whole;
        }
    }

    KWNoteLedger::passQuietSamples (generatedScheduler, count);
    KWNoteLedger::passQuietSamples (userScheduler, count);
}

double KWStepClock::stepLength() const noexcept
{
    return transport.noteLength (context.sequencer.noteLength.getValue());
}

std::pair<int, int> KWStepClock::activeSteps() const noexcept
{
    // Kept inside the step tables whatever a state or a panel stored.
    const auto range = context.sequencer.activeRange.getValue();
    const auto last = KWStepSequence::numSteps - 1;
    const auto first = juce::jlimit (0, last, range.getStart());
    // The end is limited from below by first, so the range holds at least one step; joinHostStep
    // divides by its length.
    return { first, juce::jlimit (first, last, range.getEnd()) };
}

void KWStepClock::followHost (KWBlockTransport::Motion motion) noexcept
{
    using Motion = KWBlockTransport::Motion;
    // A move stays pending over later blocks until the clock takes it or the transport stops. A
    // recount counts for the current block alone, as every call overwrites its mark.
    positionJumped = motion != Motion::stopped && (positionJumped || motion == Motion::moved);
    recountPending = motion == Motion::recounted;
}

void KWStepClock::runStepClock (int t) noexcept
{
    const auto length = stepLength();

    // Written as a negated comparison so that a NaN length is turned away along with zero and
    // negative ones.
    if (! (length > 0.0))
        return;

    const auto c = transport.clockCoordinate (t, length);
    // floor, unlike a cast, keeps the fraction between 0 and 1 before host time 0: c = -0.25 gives
    // step -1 and fraction 0.75.
    const auto whole = std::floor (c);
    const auto n = (std::int32_t) (juce::int64) whole;
    const auto f = c - whole;

    // A boundary needs a new step number and a smaller fraction. From 3.999 to 4.001 both hold;
    // from 3.2 to 4.5 the number changes but the fraction grows, so nothing is crossed. The last
    // values are stored only after this call, since a recount compares against them.
    const auto crossed = joinHostCount (t, n, c, n != lastStepNumber && lastStepFraction > f);

    // A stopped clock may start in the middle of a step, at any sample from host time 0 on. The
    // uncut step number is passed on, whereas n holds only 32 bits.
    if ((! running && c >= 0.0) || crossed)
        playStep (t, whole);

    lastStepFraction = f;
    lastStepNumber = n;
}

bool KWStepClock::joinHostCount (int t, std::int32_t n, double c, bool crossed) noexcept
{
    // The recount is handled before the jump because a count that is far off raises
    // positionJumped, which is then dealt with at this same sample. A jump already pending makes
    // the comparison pointless, so it is skipped.
    if (recountPending)
    {
        recountPending = false;

        if (running && ! positionJumped)
            crossed = takeRecount (n, crossed);
    }

    if (positionJumped)
    {
        // The chords of the step that was playing end at the jump, and the clock joins the new
        // position as at the transport's start (at once, or once the position reaches 0).
        positionJumped = false;
        awaitingPlayedStep = false;
        releasePatterns (t);
        // Clearing running makes playStep join the host's step instead of advancing by one from
        // the old position.
        running = false;

        if (c < 0.0)
            sequencerRunning.setValue (false, KWWriteFlags::notifyOnly);
    }

    // The first crossing after a step back settles the matter. If step 7 was already played and
    // the count now crosses into 7, nothing starts; a crossing into any other number plays as
    // usual.
    if (awaitingPlayedStep && crossed)
    {
        awaitingPlayedStep = false;
        crossed = n != playedStepNumber;
    }

    return crossed;
}

bool KWStepClock::takeRecount (std::int32_t n, bool crossed) noexcept
{
    using Recount = KWBlockTransport::Recount;

    switch (KWBlockTransport::recount (lastStepNumber, n))
    {
        case Recount::nextStep:
            return true;

        case Recount::stepBack:
            awaitingPlayedStep = true;
            playedStepNumber = lastStepNumber;
            return false;

        case Recount::farOff:
            positionJumped = true;
            return crossed;

        case Recount::sameStep:
            break;
    }

    return crossed;
}

void KWStepClock::playStep (int t, double hostStep) noexcept
{
    // The playback copies are read only here: patterns changed since the last step (by
    // controller actions, possibly many of them) are copied once, when they are needed.
    syncSequences();

    // The range is read once per step, so ending, moving and joining agree on it even if the
    // setting changes meanwhile. The old chords are ended first, while stepPosition still names
    // the step that was playing.
    const auto [first, last] = activeSteps();
    endChordsOfStep (t, last);

    if (running)
        advanceStep (t, first, last);
    else
        joinHostStep (hostStep, first, last);

    running = true;
    sequencerRunning.setValue (true, KWWriteFlags::notifyOnly);

    if (context.sequencer.humanEnabled.getValue())
        renderUserSequence (t);

    // The generated pattern comes second, so in linear mode its chord silences a user chord
    // started at the same step.
    if (context.sequencer.robotEnabled.getValue())
        renderGeneratedSequence (t);
}

void KWStepClock::endChordsOfStep (int t, int last) noexcept
{
    const auto s = juce::jlimit (0, KWStepSequence::numSteps - 1, (int) stepPosition);

    const auto endsHere = [s, last] (const KWStepSequence& sequence)
    {
        const auto k = sequence.stepTable[(size_t) s];

        if (k == KWStepSequence::noChord || k >= sequence.chords.size())
            return true;

        const auto& chord = sequence.chords[k];
        // A chord from step 4 lasting 3 steps ends with step 6. The range's last step ends it too,
        // however long it is; a step without a valid chord counts as an end as well.
        return s == (int) chord.firstStep + (int) chord.steps - 1 || s == last;
    };

    if (endsHere (generatedSequence))
        ledger.releaseNotes (generatedScheduler, t, true);

    if (endsHere (userSequence))
        ledger.releaseNotes (userScheduler, t, true);
}

void KWStepClock::advanceStep (int t, int first, int last) noexcept
{
    auto next = (int) stepPosition + 1;

    // With the range 4..7, step 7 leads to 8 and wraps to 4. A position left outside by a changed
    // range also returns to first. In a range of one step, each step begins a pass.
    if (next < first || next > last)
        next = first;

    stepPosition = next;

    if (next == first)
        beginPass (t);
}

void KWStepClock::beginPass (int t) noexcept
{
    auto& sequencer = context.sequencer;
    generatedCutByLinear = false;
    userCutByLinear = false;
    releasePatterns (t);

    // Passes are counted only while the switch is on. The joining step does not come through here,
    // so with a cycle of 2 the second return to first re-rolls. The fresh copy is taken at once,
    // before playStep starts this step's chords.
    if (sequencer.infinityEnabled.getValue() && ++infinityCount >= sequencer.infinityCycles.getValue())
    {
        auto& dice = context.dice;
        dice.rollInfinity();
        dice.generateSequence (false);
        generatedSequenceChanged.exchange (true);
        syncSequences();
        infinityCount = 0;
    }
}

void KWStepClock::joinHostStep (double hostStep, int first, int last) noexcept
{
    generatedCutByLinear = false;
    userCutByLinear = false;
    const auto span = (juce::int64) (last - first + 1);
    // The second modulo lifts negative remainders. In the range 4..7, host step 10 gives offset 2
    // and step 6, and host step -1 gives offset 3 and step 7.
    const auto offset = (((juce::int64) hostStep % span) + span) % span;
    stepPosition = first + (std::int32_t) offset;
}

void KWStepClock::renderUserSequence (int t) noexcept
{
    const auto step = juce::jlimit (0, KWStepSequence::numSteps - 1, (int) stepPosition);
    const auto k = userSequence.stepTable[(size_t) step];

    if (k == KWStepSequence::noChord || k >= userSequence.chords.size())
        return;

    const auto chord = userSequence.chords[k];

    // A chord already sounding goes on; one cut short by the other pattern (linear mode) stays
    // silent until the pattern's next chord starts.
    if (step != (int) chord.firstStep && (userScheduler.noteCount != 0 || userCutByLinear))
        return;

    if (context.sequencer.linear.getValue())
    {
        // Noted before the release, which ends the notes this test looks for. An earlier cut is
        // kept, because a pattern that is already silent has no notes left to show it.
        generatedCutByLinear = generatedCutByLinear || generatedScheduler.noteCount != 0;
        releasePatterns (t);
    }

    userCutByLinear = false;
    ledger.startChord (userScheduler, chord, 1, sequencerChord, t);
}

void KWStepClock::renderGeneratedSequence (int t) noexcept
{
    const auto step = juce::jlimit (0, KWStepSequence::numSteps - 1, (int) stepPosition);
    auto k = generatedSequence.stepTable[(size_t) step];

    if (k == KWStepSequence::noChord || k >= generatedSequence.chords.size())
        return;

    auto chord = generatedSequence.chords[k];

    if (step != (int) chord.firstStep && (generatedScheduler.noteCount != 0 || generatedCutByLinear))
        return;

    // Every start of a chord with an infinity group sounds (and shows) a new variation.
    const auto owner = generatedSequence.stepTable[(size_t) juce::jmin ((int) chord.firstStep, KWStepSequence::numSteps - 1)];

    if (owner != KWStepSequence::noChord && context.dice.rollSequenceStep ((int) owner))
    {
        generatedSequenceChanged.exchange (true);
        syncSequences();

        // The roll may have replaced the pattern, so both index and chord are read again from the
        // fresh copy. If this step no longer holds a chord, the method leaves before linear mode
        // cuts the user pattern.
        k = generatedSequence.stepTable[(size_t) step];

        if (k == KWStepSequence::noChord || k >= generatedSequence.chords.size())
            return;

        chord = generatedSequence.chords[k];
    }

    if (context.sequencer.linear.getValue())
    {
        userCutByLinear = userCutByLinear || userScheduler.noteCount != 0;
        releasePatterns (t);
    }

    generatedCutByLinear = false;
    ledger.startChord (generatedScheduler, chord, 1, sequencerChord, t);
}
