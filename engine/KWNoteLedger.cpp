/*
 * Sends the messages that schedulers return to the output, and counts for each channel and pitch
 * how many chords hold it. Note-ons enter through renderScheduler() and raise a count; a
 * scheduler's note-offs enter through releaseDueNotes() or releaseNotes() and reach countDown(),
 * which passes one on only when no holder is left. The key sets follow the same changes and go out
 * through publishKeys(). nextNoteSample() and passQuietSamples() let a caller jump over samples
 * without events.
 */
#include "engine/KWNoteLedger.h"

#include <algorithm>
#include <limits>

#include "core/KWSequencerModel.h"
#include "engine/KWBlockTransport.h"

KWNoteLedger::KWNoteLedger (KWEngineContext& engineContext, const KWBlockTransport& blockTransport, KWMidiAppender& output, KeysValue& keysValue, ChordValue& sequencerChordValue) noexcept
    : context (engineContext), transport (blockTransport), outputWriter (output), heldKeys (keysValue), sequencerChord (sequencerChordValue)
{
}

void KWNoteLedger::renderScheduler (KWNoteScheduler& scheduler, int t) noexcept
{
    // A timed chord is finished once all its voices have started. An arpeggio can have all its
    // voices sounding and still be due for its next step, so the count test doesn't apply to it.
    if (scheduler.noteCount != 0 && (scheduler.soundingCount < scheduler.noteCount || scheduler.isArpeggiator())
        && scheduler.timeToNextEvent() == 0)
    {
        // The old step goes first: this empties the sounding list and moves stepIndex on, which
        // nextNotes() then reads to choose the voice.
        if (scheduler.isArpeggiator())
            releaseDueNotes (scheduler, t);

        const auto octaveShift = context.sequencer.globalOctave.getValue();

        for (const auto& noteOn : scheduler.nextNotes (octaveShift))
        {
            const auto pitch = (size_t) noteOn.getNoteNumber();
            auto& count = noteCounts[(size_t) (noteOn.getChannel() - 1)][pitch];

            // Only the same pitch on the same channel is the same note for a receiver.
            if (count != 0)
                outputWriter.add (juce::MidiMessage::noteOff (noteOn.getChannel(), (int) pitch, (juce::uint8) 0), t);

            // Saturates at 255, since 256 would wrap to 0 and make a held note look silent. Two
            // chords on one pitch count 1, 2; the first release goes back to 1 without a note-off,
            // the second to 0 with one.
            count = (std::uint8_t) juce::jmin (255, count + 1);
            outputWriter.add (noteOn, t);
            keys.soundingNotes.set (pitch);
        }

        publishKeys();
    }

    scheduler.advance();
}

namespace
{
/** Samples from the scheduler's current position to its next note event (renderScheduler's
    rule), or -1 for none within span samples.
*/
int samplesToEvent (const KWNoteScheduler& scheduler, int span) noexcept
{
    if (scheduler.noteCount == 0)
        return -1;

    if (! scheduler.isArpeggiator())
    {
        if (scheduler.soundingCount >= scheduler.noteCount)
            return -1;

        const auto d = scheduler.timeToNextEvent();
        return d < span ? d : -1;
    }

    if (scheduler.timeToNextEvent() == 0)
        return 0;

    // The arpeggio's steps only grow with the position: the first position whose step differs
    // from the current one, by bisection over the positions the block still covers.
    const auto maxPosition = (juce::int64) std::numeric_limits<std::int32_t>::max();
    const auto positionAt = [&] (int j)
    { return (std::int32_t) juce::jmin (maxPosition, (juce::int64) scheduler.position + j); };

    // Offset 0 has just been ruled out, so a span of one has nothing left to test. If the last
    // position still has the current step, so have those between.
    if (span <= 1 || scheduler.step (positionAt (span - 1)) == scheduler.stepIndex)
        return -1;

    // low stays on a position with the current step and high on one with a different step, so once
    // they are neighbours high is the first position of the new step.
    int low = 0, high = span - 1;

    while (high - low > 1)
    {
        const auto middle = low + (high - low) / 2;

        if (scheduler.step (positionAt (middle)) != scheduler.stepIndex)
            high = middle;
        else
            low = middle;
    }

    return high;
}
} // namespace

int KWNoteLedger::nextNoteSample (const KWNoteScheduler& scheduler, int t, int limit) noexcept
{
    // The span covers samples t + 1 to limit - 1. With t = 99 and limit = 200 it is 100, and an
    // event 10 positions ahead gives sample 110.
    const auto d = samplesToEvent (scheduler, limit - t - 1);
    return d >= 0 ? juce::jmin (limit, t + 1 + d) : limit;
}

void KWNoteLedger::passQuietSamples (KWNoteScheduler& scheduler, int samples) noexcept
{
    if (samples <= 0)
        return;

    const auto maxPosition = (juce::int64) std::numeric_limits<std::int32_t>::max();
    const auto last = (std::int32_t) juce::jmin (maxPosition, (juce::int64) scheduler.position + samples - 1);

    // advance() takes stepIndex from the position before moving on, so the last skipped call
    // decides it: from position 100, 5 samples give step (104) and leave position at 105.
    if (scheduler.isArpeggiator())
        scheduler.stepIndex = scheduler.step (last);

    scheduler.position = (std::int32_t) juce::jmin (maxPosition, (juce::int64) last + 1);
}

void KWNoteLedger::releaseDueNotes (KWNoteScheduler& scheduler, int t) noexcept
{
    for (const auto& noteOff : scheduler.releaseStepNotes())
        countDown (noteOff, t);

    publishKeys();
}

void KWNoteLedger::releaseNotes (KWNoteScheduler& scheduler, int t, bool clearSequencerChord) noexcept
{
    const auto note = scheduler.note;
    clearTriggerKey (note);

    for (const auto& noteOff : scheduler.releaseAll())
        countDown (noteOff, t);

    if (clearSequencerChord)
    {
        // Reset only while it still shows this scheduler's note, so a chord published since under
        // another note stays.
        const auto current = sequencerChord.getValue();

        // Back to the chord every chord value starts with.
        if (current.first && (int) current.second.note == note)
            sequencerChord.setValue ({ false, KWChord {} }, KWWriteFlags::notifyOnly);
    }

    publishKeys();
}

void KWNoteLedger::startChord (KWNoteScheduler& scheduler, const KWChord& chord, int channel, ChordValue& published, int t) noexcept
{
    // A chord still holding notes in this scheduler would lose them when it is rebuilt: they are
    // released first, so no note hangs and the shared-pitch counts stay exact.
    if (scheduler.noteCount != 0 || scheduler.hasSoundingNotes())
        releaseNotes (scheduler, t, false);

    if (chord.note < 128)
        keys.triggerKeys.set ((size_t) chord.note);

    scheduler = KWNoteScheduler::fromChord (chord, channel, (int) transport.sampleRate, transport.noteLengths);
    // fromChord() leaves stepLength at 0, with which step() returns 0 and an arpeggio would never
    // leave its first step.
    scheduler.setStepLength (transport.noteLengths);
    published.setValue ({ true, chord }, KWWriteFlags::notifyOnly);
    publishKeys();
}

bool KWNoteLedger::anyNoteSounding() const noexcept
{
    for (const auto& channel : noteCounts)
        for (auto count : channel)
            if (count != 0)
                return true;

    return false;
}

// Sends one note-off per counted note however high its count is, and leaves the counts as they
// are; forget() clears them.
void KWNoteLedger::stopCountedNotes (int t) noexcept
{
    for (size_t channel = 0; channel < noteCounts.size(); ++channel)
        for (int pitch = 0; pitch < 128; ++pitch)
            if (noteCounts[channel][(size_t) pitch] != 0)
                outputWriter.add (juce::MidiMessage::noteOff ((int) channel + 1, pitch, (juce::uint8) 0), t);
}

void KWNoteLedger::forget() noexcept
{
    noteCounts = {};
    keys = {};
    publishKeys();
}

void KWNoteLedger::countDown (const juce::MidiMessage& noteOff, int t) noexcept
{
    const auto pitch = (size_t) noteOff.getNoteNumber();
    auto& count = noteCounts[(size_t) (noteOff.getChannel() - 1)][pitch];

    if (count > 0)
        --count;

    if (count == 0)
    {
        outputWriter.add (noteOff, t);

        // soundingNotes knows no channels: the bit for pitch 60 stays set while another channel
        // still counts that pitch.
        const auto stillSounding = std::any_of (noteCounts.begin(), noteCounts.end(), [pitch] (const auto& channel)
                                                { return channel[pitch] != 0; });
        if (! stillSounding)
            keys.soundingNotes.reset (pitch);
    }
}

void KWNoteLedger::clearTriggerKey (int note) noexcept
{
    if (note >= 0 && note < 128)
        keys.triggerKeys.reset ((size_t) note);
}

void KWNoteLedger::publishKeys() noexcept
{
    // Compared here first, so the value's lock is taken only when a key really changed.
    if (keys != publishedKeys)
    {
        publishedKeys = keys;
        heldKeys.setValue (keys, KWWriteFlags::notifyOnly);
    }
}
