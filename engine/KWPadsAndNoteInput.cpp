/*
 * Keeps two chord schedulers, one for the pad and one for incoming notes, and has the note ledger
 * start, render and release what they play. A pad press or release only stores state under the
 * lock and raises a flag; the per-sample render methods take that flag and act on it. Both sources
 * publish into the one playedChord, so a chord that ends first checks that its own note is still
 * the one shown there. The nextEventSample and skipQuietSamples pair must mirror the render
 * methods, or a block walked from event to event would differ from one rendered at every sample.
 */
#include "engine/KWPadsAndNoteInput.h"

#include <cmath>

#include "engine/KWBlockTransport.h"
#include "engine/KWDiceModel.h"

KWPadsAndNoteInput::KWPadsAndNoteInput (KWEngineContext& engineContext, const KWBlockTransport& blockTransport, KWNoteLedger& noteLedger, KWNoteLedger::ChordValue& playedChordValue, KWValue<bool, DummyUndoManager>& hasPlayedChordValue) noexcept
    : context (engineContext), transport (blockTransport), ledger (noteLedger), playedChord (playedChordValue), hasPlayedChord (hasPlayedChordValue)
{
}

void KWPadsAndNoteInput::setPadsConfiguration (const KWChord& chord) noexcept
{
    {
        const juce::SpinLock::ScopedLockType sl (padLock);
        padChord = chord;
        padHeld = true;
    }

    // Raised after the chord and the held flag are stored, so whoever sees the flag finds the new
    // press in place. Raised first, it could be consumed against the old state and the press would
    // be lost.
    padsChanged.exchange (true);
}

void KWPadsAndNoteInput::releasePadChord() noexcept
{
    {
        const juce::SpinLock::ScopedLockType sl (padLock);
        padHeld = false;
    }

    padsChanged.exchange (true);
}

void KWPadsAndNoteInput::markPlayedChordPending() noexcept
{
    playedChordChanged.exchange (true);
}

void KWPadsAndNoteInput::forgetHeldPad() noexcept
{
    const juce::SpinLock::ScopedLockType sl (padLock);
    padHeld = false;
}

void KWPadsAndNoteInput::releaseAll (int t) noexcept
{
    ledger.releaseNotes (noteInputScheduler, t, true);
    ledger.releaseNotes (padScheduler, t, true);
}

void KWPadsAndNoteInput::emptySchedulers() noexcept
{
    // The held flag and padStarted stay as they are, so a chord that had already started is not
    // started again until another press is handed over.
    noteInputScheduler = {};
    padScheduler = {};
}

bool KWPadsAndNoteInput::takePadHandOver (bool& held) noexcept
{
    // One exchange and one atomic load per sample; the pad's lock is taken only to copy a chord.
    const auto changed = padsChanged.exchange (false);
    // Read after the flag is cleared: a press that lands between the two lines leaves its flag
    // raised and is taken at the next sample.
    held = padHeld.load();
    return changed;
}

KWChord KWPadsAndNoteInput::takePadChord() noexcept
{
    const juce::SpinLock::ScopedLockType sl (padLock);
    return padChord;
}

void KWPadsAndNoteInput::endPadChord (int t) noexcept
{
    // Read before the release, so the comparison below does not depend on what releaseNotes leaves
    // in the scheduler.
    const auto note = padScheduler.note;
    ledger.releaseNotes (padScheduler, t, false);

    const auto current = playedChord.getValue();

    // A chord from note input may have replaced the pad's in playedChord; with a different note it
    // stays published. Only the sounding flag is cleared, the chord itself is kept.
    if (current.first && (int) current.second.note == note)
        playedChord.setValue ({ false, current.second }, KWWriteFlags::notifyOnly);
}

void KWPadsAndNoteInput::renderPadChordFree (int t) noexcept
{
    auto held = false;
    const auto changed = takePadHandOver (held);

    if (! changed && ! held)
        return;

    if (changed)
    {
        if (! held)
        {
            endPadChord (t);
            return;
        }

        // A second press without a release between them ends the old chord at the same sample the
        // new one starts.
        ledger.releaseNotes (padScheduler, t, false);

        ledger.startChord (padScheduler, takePadChord(), 1, playedChord, t);
    }

    ledger.renderScheduler (padScheduler, t);
}

void KWPadsAndNoteInput::renderPadChordSynced (int t, double sixteenthPosition) noexcept
{
    const auto n = wholeSixteenths (sixteenthPosition);
    auto held = false;

    if (recountPending)
    {
        recountPending = false;

        // If the last count was 8 and the recount steps back to 7, comparing 7 with 8 would start
        // a waiting pad at once. Taking 7 as the last count makes it wait until 8 is reached.
        if (KWBlockTransport::recount (lastPadSixteenth, n) == KWBlockTransport::Recount::stepBack)
            lastPadSixteenth = n;
    }

    if (takePadHandOver (held))
    {
        if (held)
        {
            ledger.releaseNotes (padScheduler, t, false);
            padStarted = false;
        }
        else
        {
            endPadChord (t);
        }
    }

    if (! held)
    {
        // The count is followed while no pad is held, so a press during sixteenth 5 finds no
        // difference yet and starts at the first sample of sixteenth 6.
        lastPadSixteenth = n;
        return;
    }

    // padStarted limits this to one start per press; later sixteenths only render the running
    // chord.
    if (n != lastPadSixteenth && ! padStarted)
    {
        ledger.startChord (padScheduler, takePadChord(), 1, playedChord, t);
        padStarted = true;
    }

    ledger.renderScheduler (padScheduler, t);
    lastPadSixteenth = n;
}

void KWPadsAndNoteInput::renderPlayedChord (int t) noexcept
{
    auto& s = noteInputScheduler;

    // The plain load spares an exchange on samples without an edit. The exchange comes before the
    // scheduler tests, so an edit that finds no sounding arpeggio is consumed and not applied
    // later.
    if (playedChordChanged.load (std::memory_order_relaxed) && playedChordChanged.exchange (false) && s.isArpeggiator() && s.noteCount != 0 && s.hasSoundingNotes())
    {
        const auto current = playedChord.getValue();

        if (current.first && current.second.mode == KWChordMode::arp)
        {
            // The running arpeggio keeps its note, channel, position, step and sounding notes, so it
            // goes on in time with the edited notes from its next step.
            const auto edited = KWNoteScheduler::fromChord (current.second, s.channel, (int) transport.sampleRate, transport.noteLengths);
            s.noteCount = edited.noteCount;
            s.pitches = edited.pitches;
            s.velocities = edited.velocities;
            s.arpeggiatorMode = edited.arpeggiatorMode;
            s.arpeggiatorNoteLength = edited.arpeggiatorNoteLength;
            s.arpeggiatorSwing = edited.arpeggiatorSwing;
            s.setStepLength (transport.noteLengths);
        }
    }

    ledger.renderScheduler (s, t);
}

void KWPadsAndNoteInput::handleNote (const juce::MidiMessage& message, int t) noexcept
{
    const auto* data = message.getRawData();
    const auto status = data[0] & 0xf0;
    const auto pitch = (int) (data[1] & 0x7f);
    // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
    const auto isNoteOff = status == 0x80 || (status == 0x90 && data[2] == 0);

    // The note-off of a key whose chord was already replaced must not end the current one: with
    // the scheduler's note at 64, a late note-off for 60 stops here.
    if (isNoteOff && pitch != noteInputScheduler.note)
        return;

    // One note-input chord sounds at a time: a note-on ends the previous one, its note-off ends it.
    ledger.releaseNotes (noteInputScheduler, t, false);

    if (isNoteOff)
    {
        const auto current = playedChord.getValue();

        if (current.first && (int) current.second.note == pitch)
            playedChord.setValue ({ false, current.second }, KWWriteFlags::notifyOnly);

        return;
    }

    auto& dice = context.dice;
    dice.rollTriggers();
    // The status byte's low four bits hold channels 0 to 15, and the ledger is given 1 to 16: 0x93
    // plays on channel 4.
    ledger.startChord (noteInputScheduler, dice.createChord (pitch), (data[0] & 0x0f) + 1, playedChord, t);
    hasPlayedChord.setValue (true, KWWriteFlags::notifyOnly);
}

void KWPadsAndNoteInput::followTempo() noexcept
{
    noteInputScheduler.setStepLength (transport.noteLengths);
    padScheduler.setStepLength (transport.noteLengths);
}

int KWPadsAndNoteInput::nextEventSample (int t, int limit, bool lockedToTempo) const noexcept
{
    if (limit <= t + 1)
        return t + 1;

    // Hand-overs raised while the sample ran are taken at the next one, as visiting it would.
    if (padsChanged.load() || playedChordChanged.load())
        return t + 1;

    // Each search below takes the result so far as its limit, so the earliest event remains at the
    // end.
    auto next = limit;
    const auto held = padHeld.load();

    if (lockedToTempo && held && ! padStarted)
    {
        // A pressed pad waits for the next sixteenth to start.
        const auto sixteenth = transport.noteLength (KWNoteLength::sixteenth);

        if (sixteenth > 0.0)
            next = transport.nextClockStep (t, next, sixteenth);
    }

    next = KWNoteLedger::nextNoteSample (noteInputScheduler, t, next);

    // A released pad's scheduler is not rendered, so it has no events.
    if (held)
        next = KWNoteLedger::nextNoteSample (padScheduler, t, next);

    return next;
}

void KWPadsAndNoteInput::skipQuietSamples (int from, int to, bool lockedToTempo) noexcept
{
    const auto count = to - from;

    if (count <= 0)
        return;

    KWNoteLedger::passQuietSamples (noteInputScheduler, count);

    // The pad's scheduler moves only while the pad is held, as rendering it does.
    if (padHeld.load())
        KWNoteLedger::passQuietSamples (padScheduler, count);

    // The count is that of the last sample passed, as rendering it would have left it. If sample
    // to opens sixteenth 9, this stores 8 and a waiting pad still sees the change there.
    if (lockedToTempo)
        lastPadSixteenth = wholeSixteenths (transport.clockCoordinate (to - 1, transport.noteLength (KWNoteLength::sixteenth)));
}
