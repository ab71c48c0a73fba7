#include "engine/KWRenderer.h"

#include <algorithm>

#include <cmath>

#include "core/KWSequencerModel.h"
#include "engine/KWDiceModel.h"

namespace
{
using KWWriteFlags::notifyAndUndo;
using KWWriteFlags::notifyOnly;

/** Enough room for every event a block can carry, so adding one never allocates. */
constexpr int midiBufferBytes = 64 * 1024;

bool isNoteOrController (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes != 3)
        return false;

    const auto status = data[0] & 0xf0;
    return status == 0x80 || status == 0x90 || status == 0xb0;
}
} // namespace

KWRenderer::KWRenderer (KWEngineContext& engineContext)
    : context (engineContext)
{
    bpm.undoManager = &context.undoManager;
    output.ensureSize (midiBufferBytes);
    incoming.ensureSize (midiBufferBytes);
    playedChord.bind (this, [this] (const ChordPair&)
                      { markPlayedChordPending(); });
}

KWRenderer::~KWRenderer()
{
    unbindAll();
}

void KWRenderer::connectSequences()
{
    auto& sequencer = context.sequencer;
    sequencer.zadurOzazid.bind (this, [this] (const KWChordList64&)
                                { markGeneratedSequenceChanged(); });
    sequencer.humanChords.bind (this, [this] (const KWChordList64&)
                                { markUserSequenceChanged(); });
}

void KWRenderer::prepareToPlay (double newSampleRate)
{
    if (newSampleRate > 0.0 && std::isfinite (newSampleRate))
        sampleRate = newSampleRate;

    output.ensureSize (midiBufferBytes);
    incoming.ensureSize (midiBufferBytes);

    {
        const juce::SpinLock::ScopedLockType sl (padLock);
        padHeld = false;
    }

    if (anyNoteSounding())
    {
        // Forgetting sounding notes would leave them hanging in the host's instruments: the next
        // block answers with their note-offs and controller 123, then empties the schedulers.
        allNotesOffRequested.exchange (true);
    }
    else
    {
        emptySchedulers();
        noteCounts = {};
        keys = {};
        publishKeys();
    }
}

bool KWRenderer::anyNoteSounding() const noexcept
{
    for (const auto& channel : noteCounts)
        for (auto count : channel)
            if (count != 0)
                return true;

    return false;
}

void KWRenderer::emptySchedulers() noexcept
{
    generatedScheduler = {};
    userScheduler = {};
    noteInputScheduler = {};
    padScheduler = {};
}

void KWRenderer::updateTransport (int numSamples, const Position& position) noexcept
{
    isPlaying = position.isPlaying;
    const auto previousBpm = hostBpm;

    // A tempo that is missing, zero, negative or not a number never reaches a division; one far
    // outside any music is held at the nearest usable tempo, so note lengths stay finite and
    // non-zero.
    if (position.bpm > 0.0 && std::isfinite (position.bpm))
        hostBpm = juce::jlimit (minimumHostBpm, maximumHostBpm, position.bpm);

    const auto w = 240.0 / hostBpm * sampleRate;

    if (w != wholeNoteSamples)
    {
        wholeNoteSamples = w;

        for (size_t i = 0; i < noteLengths.size(); ++i)
            noteLengths[i] = noteLengthFractions[i] * w;
    }

    for (auto* s : { &generatedScheduler, &userScheduler, &noteInputScheduler, &padScheduler })
        s->setStepLength (noteLengths);

    // Positions beyond farthestPosition (over a century at 48 kHz) are held there, so negating
    // them and adding block offsets never overflows.
    samplePosition = juce::jlimit (-farthestPosition, farthestPosition, position.timeInSamples);

    if (samplePosition == 0 && position.ppqPosition != 0.0 && std::isfinite (position.ppqPosition))
        samplePosition = (juce::int64) juce::jlimit ((double) -farthestPosition, (double) farthestPosition, std::floor (position.ppqPosition * noteLengths[3]));

    // A loop or a locate while playing moves the host's position other than by the last block's
    // length. Not taken as one: a block whose tempo changed (the standalone's transport rescales
    // its position to keep the beat), a host whose position does not move at all, and the one
    // sample by which a position derived from the beat may differ.
    const auto moved = samplePosition != lastBlockPosition && std::abs (samplePosition - nextBlockPosition) > 1;
    positionJumped = isPlaying && (positionJumped || (wasPlaying && hostBpm == previousBpm && moved));
    lastBlockPosition = samplePosition;
    nextBlockPosition = samplePosition + numSamples;
    wasPlaying = isPlaying;

    blockStart = samplePosition < 0 ? (std::int32_t) juce::jmin (-samplePosition, (juce::int64) numSamples) : 0;
    blockLength = numSamples - blockStart;

    if (hostBpm != bpm.getValue())
        bpm.setValue (hostBpm, notifyOnly);
}

void KWRenderer::processBlock (juce::MidiBuffer& midi, int numSamples, const Position& position)
{
    renderBlock (midi, numSamples, position, false);
}

void KWRenderer::renderBlock (juce::MidiBuffer& midi, int numSamples, const Position& position, bool everySample)
{
    numSamples = juce::jmax (0, numSamples);
    updateTransport (numSamples, position);

    // Only notes and controllers are ever handled; everything else is dropped here already, so
    // a large system message never makes the renderer's own buffer grow.
    incomingWriter.clear();

    for (const auto metadata : midi)
    {
        if (isNoteOrController (metadata.data, metadata.numBytes))
        {
            incomingWriter.add (metadata.data, metadata.numBytes, metadata.samplePosition);
            keyboardHandOver.followIncoming (metadata.data, metadata.numBytes);
        }
    }

    keyboardHandOver.takePresses (incomingWriter, numSamples);

    outputWriter.clear();

    answerAllNotesOff();
    syncSequences();

    auto event = incoming.cbegin();
    const auto end = incoming.cend();

    if (blockLength > 0)
    {
        for (int t = blockStart; t < numSamples;)
        {
            for (; event != end && handlingSample ((*event).samplePosition, blockStart, numSamples) <= t; ++event)
                dispatch ((*event).getMessage(), t);

            runSample (t);

            auto next = t + 1;

            if (! everySample && next < numSamples)
            {
                const auto nextIncoming = event != end ? handlingSample ((*event).samplePosition, blockStart, numSamples) : numSamples;
                next = nextEventSample (t, juce::jlimit (t + 1, numSamples, nextIncoming));
                skipQuietSamples (t + 1, next);
            }

            t = next;
        }
    }

    // A block made only of pre-roll runs no sample, but its note-offs still count.
    for (; event != end; ++event)
        dispatch ((*event).getMessage(), handlingSample ((*event).samplePosition, blockStart, numSamples));

    // Patterns changed by the block's own actions are taken now, so that between blocks the
    // playback copies hold what the block played from (or would play from next).
    syncSequences();

    // The host's buffer takes the produced MIDI by exchanging storage, so a host buffer smaller
    // than the block's output (JUCE's VST3 client starts with 2048 bytes) never has to grow. The
    // exchanged storage is made large enough once; a host that keeps its buffer, as hosts do,
    // hands the large one back from the next block on and nothing is allocated again.
    midi.swapWith (output);
    output.ensureSize (midiBufferBytes);
}

KWRenderer::Position KWRenderer::readPosition (juce::AudioPlayHead* head)
{
    Position position;

    if (head == nullptr)
        return position;

    const auto info = head->getPosition();

    if (! info.hasValue())
        return position;

    if (const auto bpm = info->getBpm())
        position.bpm = *bpm;

    if (const auto time = info->getTimeInSamples())
        position.timeInSamples = *time;

    if (const auto ppq = info->getPpqPosition())
        position.ppqPosition = *ppq;

    position.isPlaying = info->getIsPlaying();
    return position;
}

int KWRenderer::handlingSample (int eventPosition, int firstProcessedSample, int numSamples) noexcept
{
    const auto last = juce::jmax (0, numSamples - 1);
    return juce::jlimit (juce::jmin (firstProcessedSample, last), last, eventPosition);
}

void KWRenderer::dispatch (const juce::MidiMessage& message, int t) noexcept
{
    const auto status = message.getRawData()[0] & 0xf0;

    if (status == 0x80 || status == 0x90)
        handleNote (message, t);
    else
        handleController (message, t);
}

void KWRenderer::answerAllNotesOff() noexcept
{
    if (! allNotesOffRequested.exchange (false))
        return;

    const auto t = handlingSample (blockStart, blockStart, blockStart + blockLength);

    releaseNotes (noteInputScheduler, t, true);
    releaseNotes (padScheduler, t, true);
    releaseNotes (generatedScheduler, t, true);
    releaseNotes (userScheduler, t, true);

    // Notes still counted belong to no scheduler any more (a prepare in between): stop them too,
    // each on its own channel.
    for (size_t channel = 0; channel < noteCounts.size(); ++channel)
        for (int pitch = 0; pitch < 128; ++pitch)
            if (noteCounts[channel][(size_t) pitch] != 0)
                outputWriter.add (juce::MidiMessage::noteOff ((int) channel + 1, pitch, (juce::uint8) 0), t);

    outputWriter.add (juce::MidiMessage::controllerEvent (1, 123, 0), t);

    emptySchedulers();
    noteCounts = {};
    keys = {};
    publishKeys();
}

void KWRenderer::runSample (int t) noexcept
{
    auto& sequencer = context.sequencer;
    const auto sequencerEnabled = sequencer.enabled.getValue();

    if (isPlaying && sequencerEnabled)
        runStepClock (t);

    currentStep.setValue (stepPosition, notifyOnly);

    auto stopped = false;

    if (running && ! isPlaying)
    {
        infinityCount = 0;
        running = false;
        sequencerRunning.setValue (false, notifyOnly);
        stopped = true;
    }

    if (! sequencerEnabled || stopped)
    {
        releaseNotes (generatedScheduler, t, true);
        releaseNotes (userScheduler, t, true);
    }
    else
    {
        if (! sequencer.robotEnabled.getValue())
            releaseNotes (generatedScheduler, t, true);

        if (! sequencer.humanEnabled.getValue())
            releaseNotes (userScheduler, t, true);
    }

    renderPlayedChord (t);

    renderScheduler (generatedScheduler, t);
    renderScheduler (userScheduler, t);

    if (sequencer.lockPadsToTempo.getValue() && running)
        renderPadChordSynced (t, clockCoordinate (t, noteLengths[7]));
    else
        renderPadChordFree (t);
}

//==================================================================================================
// The event walk: between two event samples nothing reaches the output, so the samples in
// between are passed in one go. Every estimate here is checked against the exact expressions the
// sample routine uses; a sample taken as an event that is not one costs time, never a difference.

double KWRenderer::clockCoordinate (int t, double stepLength) const noexcept
{
    return (double) (samplePosition + t) / stepLength;
}

int KWRenderer::nextClockStep (int t, int limit, double stepLength) const noexcept
{
    const auto current = std::floor (clockCoordinate (t, stepLength));
    const auto changedAt = [&] (int s)
    { return std::floor (clockCoordinate (s, stepLength)) != current; };

    // The estimate from the next whole step, then moved onto the exact first sample of it.
    const auto estimate = std::ceil ((current + 1.0) * stepLength - (double) samplePosition);
    auto s = estimate >= (double) limit ? limit : juce::jmax (t + 1, (int) estimate);

    while (s > t + 1 && changedAt (s - 1))
        --s;

    while (s < limit && ! changedAt (s))
        ++s;

    return s;
}

int KWRenderer::samplesToEvent (const KWNoteScheduler& scheduler, int span) noexcept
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

    if (span <= 1 || scheduler.step (positionAt (span - 1)) == scheduler.stepIndex)
        return -1;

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

void KWRenderer::advanceBy (KWNoteScheduler& scheduler, int samples) noexcept
{
    if (samples <= 0)
        return;

    const auto maxPosition = (juce::int64) std::numeric_limits<std::int32_t>::max();
    const auto last = (std::int32_t) juce::jmin (maxPosition, (juce::int64) scheduler.position + samples - 1);

    if (scheduler.isArpeggiator())
        scheduler.stepIndex = scheduler.step (last);

    scheduler.position = (std::int32_t) juce::jmin (maxPosition, (juce::int64) last + 1);
}

int KWRenderer::nextEventSample (int t, int limit) const noexcept
{
    if (limit <= t + 1)
        return t + 1;

    // Hand-overs raised while the sample ran are taken at the next one, as the walk would.
    if (padsChanged.load() || playedChordChanged.load() || allNotesOffRequested.load())
        return t + 1;

    auto& sequencer = context.sequencer;
    auto next = limit;

    if (isPlaying && sequencer.enabled.getValue())
    {
        const auto lengthIndex = juce::jlimit (0, numNoteLengths - 1, (int) sequencer.noteLength.getValue());
        const auto stepLength = noteLengths[(size_t) lengthIndex];

        if (stepLength > 0.0)
        {
            if (! running)
                return t + 1;

            next = nextClockStep (t, next, stepLength);
        }
    }

    if (running && ! isPlaying)
        return t + 1;

    const auto padHeldNow = padHeld.load();
    const auto synced = sequencer.lockPadsToTempo.getValue() && running;

    if (synced && padHeldNow && ! padStarted && noteLengths[7] > 0.0)
        next = nextClockStep (t, next, noteLengths[7]);

    for (const auto* scheduler : { &noteInputScheduler, &generatedScheduler, &userScheduler, &padScheduler })
    {
        if (scheduler == &padScheduler && ! padHeldNow)
            continue;

        // The scheduler stands at sample t + 1.
        const auto d = samplesToEvent (*scheduler, next - t - 1);

        if (d >= 0)
            next = juce::jmin (next, t + 1 + d);
    }

    return juce::jmax (t + 1, next);
}

void KWRenderer::skipQuietSamples (int from, int to) noexcept
{
    const auto count = to - from;

    if (count <= 0)
        return;

    auto& sequencer = context.sequencer;
    const auto last = to - 1;

    if (isPlaying && sequencer.enabled.getValue())
    {
        const auto lengthIndex = juce::jlimit (0, numNoteLengths - 1, (int) sequencer.noteLength.getValue());
        const auto stepLength = noteLengths[(size_t) lengthIndex];

        if (stepLength > 0.0)
        {
            const auto c = clockCoordinate (last, stepLength);
            const auto whole = std::floor (c);
            lastStepNumber = (std::int32_t) (juce::int64) whole;
            lastStepFraction = c - whole;
        }
    }

    advanceBy (noteInputScheduler, count);
    advanceBy (generatedScheduler, count);
    advanceBy (userScheduler, count);

    const auto held = padHeld.load();

    if (sequencer.lockPadsToTempo.getValue() && running)
    {
        if (held)
            advanceBy (padScheduler, count);

        lastPadSixteenth = (std::int32_t) (juce::int64) std::floor (clockCoordinate (last, noteLengths[7]));
    }
    else if (held)
    {
        advanceBy (padScheduler, count);
    }
}

//==================================================================================================
void KWRenderer::renderScheduler (KWNoteScheduler& scheduler, int t) noexcept
{
    if (scheduler.noteCount != 0 && (scheduler.soundingCount < scheduler.noteCount || scheduler.isArpeggiator())
        && scheduler.timeToNextEvent() == 0)
    {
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

            count = (std::uint8_t) juce::jmin (255, count + 1);
            outputWriter.add (noteOn, t);
            keys.soundingNotes.set (pitch);
        }

        publishKeys();
    }

    scheduler.advance();
}

void KWRenderer::releaseDueNotes (KWNoteScheduler& scheduler, int t) noexcept
{
    for (const auto& noteOff : scheduler.releaseStepNotes())
        countDown (noteOff, t);

    publishKeys();
}

void KWRenderer::releaseNotes (KWNoteScheduler& scheduler, int t, bool clearSequencerChord) noexcept
{
    const auto note = scheduler.note;
    clearTriggerKey (note);

    for (const auto& noteOff : scheduler.releaseAll())
        countDown (noteOff, t);

    if (clearSequencerChord)
    {
        const auto current = sequencerChord.getValue();

        if (current.first && (int) current.second.note == note)
            sequencerChord.setValue ({ false, emptyChord() }, notifyOnly);
    }

    publishKeys();
}

void KWRenderer::countDown (const juce::MidiMessage& noteOff, int t) noexcept
{
    const auto pitch = (size_t) noteOff.getNoteNumber();
    auto& count = noteCounts[(size_t) (noteOff.getChannel() - 1)][pitch];

    if (count > 0)
        --count;

    if (count == 0)
    {
        outputWriter.add (noteOff, t);

        const auto stillSounding = std::any_of (noteCounts.begin(), noteCounts.end(), [pitch] (const auto& channel)
                                                { return channel[pitch] != 0; });
        if (! stillSounding)
            keys.soundingNotes.reset (pitch);
    }
}

void KWRenderer::clearTriggerKey (int note) noexcept
{
    if (note >= 0 && note < 128)
        keys.triggerKeys.reset ((size_t) note);
}

void KWRenderer::publishKeys() noexcept
{
    // Compared here first, so the value's lock is taken only when a key really changed.
    if (keys != publishedKeys)
    {
        publishedKeys = keys;
        heldKeys.setValue (keys, notifyOnly);
    }
}

//==================================================================================================
void KWRenderer::requestAllNotesOff() noexcept
{
    allNotesOffRequested.exchange (true);
}

void KWRenderer::setPadsConfiguration (const KWChord& chord) noexcept
{
    {
        const juce::SpinLock::ScopedLockType sl (padLock);
        padChord = chord;
        padHeld = true;
    }

    padsChanged.exchange (true);
}

void KWRenderer::requestPadChordRestart() noexcept
{
    releasePadChord();
}

void KWRenderer::releasePadChord() noexcept
{
    {
        const juce::SpinLock::ScopedLockType sl (padLock);
        padHeld = false;
    }

    padsChanged.exchange (true);
}

void KWRenderer::markGeneratedSequenceChanged() noexcept
{
    generatedSequenceChanged.exchange (true);
}

void KWRenderer::markUserSequenceChanged() noexcept
{
    userSequenceChanged.exchange (true);
}

void KWRenderer::markPlayedChordPending() noexcept
{
    playedChordChanged.exchange (true);
}

void KWRenderer::resetTempo()
{
    bpm.setValue (90.0, notifyAndUndo);
}

int KWRenderer::getPlayingStepIndex() const
{
    const auto sounding = sequencerChord.getValue();

    if (! sounding.first)
        return -1;

    const auto step = currentStep.getValue();
    const auto pattern = context.sequencer.zadurOzazid.getValue();

    for (size_t i = 0; i < pattern.size(); ++i)
    {
        const auto& chord = pattern[i];

        if ((int) chord.firstStep <= step && step < (int) chord.firstStep + (int) chord.steps)
            return (int) i;
    }

    return -1;
}

//==================================================================================================
// Sequence playback.

void KWRenderer::syncSequences() noexcept
{
    auto& sequencer = context.sequencer;

    if (generatedSequenceChanged.exchange (false))
        KWPattern::assignChordList (generatedSequence, sequencer.zadurOzazid.getValue());

    if (userSequenceChanged.exchange (false))
        KWPattern::assignChordList (userSequence, sequencer.humanChords.getValue());
}

std::pair<int, int> KWRenderer::activeSteps() const noexcept
{
    // Kept inside the step tables whatever a state or a panel stored.
    const auto range = context.sequencer.activeRange.getValue();
    const auto last = KWStepSequence::numSteps - 1;
    const auto first = juce::jlimit (0, last, range.getStart());
    return { first, juce::jlimit (first, last, range.getEnd()) };
}

void KWRenderer::runStepClock (int t) noexcept
{
    auto& sequencer = context.sequencer;
    const auto lengthIndex = juce::jlimit (0, numNoteLengths - 1, (int) sequencer.noteLength.getValue());
    const auto stepLength = noteLengths[(size_t) lengthIndex];

    if (! (stepLength > 0.0))
        return;

    const auto c = clockCoordinate (t, stepLength);
    const auto whole = std::floor (c);
    const auto n = (std::int32_t) (juce::int64) whole;
    const auto f = c - whole;

    if (positionJumped)
    {
        // The chords of the step that was playing end at the jump, and the clock joins the new
        // position as at the transport's start (at once, or once the position reaches 0).
        positionJumped = false;
        releaseNotes (generatedScheduler, t, true);
        releaseNotes (userScheduler, t, true);
        running = false;

        if (c < 0.0)
            sequencerRunning.setValue (false, notifyOnly);
    }

    const auto crossed = n != lastStepNumber && lastStepFraction > f;

    if ((! running && c >= 0.0) || crossed)
    {
        // The playback copies are read only here: patterns changed since the last step (by
        // controller actions, possibly many of them) are copied once, when they are needed.
        syncSequences();

        const auto [first, last] = activeSteps();
        const auto s = juce::jlimit (0, KWStepSequence::numSteps - 1, (int) stepPosition);

        const auto endsHere = [s, last = last] (const KWStepSequence& sequence)
        {
            const auto k = sequence.stepTable[(size_t) s];

            if (k == KWStepSequence::noChord || k >= sequence.chords.size())
                return true;

            const auto& chord = sequence.chords[k];
            return s == (int) chord.firstStep + (int) chord.steps - 1 || s == last;
        };

        if (endsHere (generatedSequence))
            releaseNotes (generatedScheduler, t, true);

        if (endsHere (userSequence))
            releaseNotes (userScheduler, t, true);

        if (running)
        {
            auto next = (int) stepPosition + 1;

            if (next < first || next > last)
                next = first;

            stepPosition = next;

            if (next == first)
            {
                generatedCutByLinear = false;
                userCutByLinear = false;
                releaseNotes (generatedScheduler, t, true);
                releaseNotes (userScheduler, t, true);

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
        }
        else
        {
            generatedCutByLinear = false;
            userCutByLinear = false;
            const auto span = (juce::int64) (last - first + 1);
            const auto offset = (((juce::int64) whole % span) + span) % span;
            stepPosition = first + (std::int32_t) offset;
        }

        running = true;
        sequencerRunning.setValue (true, notifyOnly);

        if (sequencer.humanEnabled.getValue())
            renderUserSequence (t);

        if (sequencer.robotEnabled.getValue())
            renderGeneratedSequence (t);
    }

    lastStepFraction = f;
    lastStepNumber = n;
}

void KWRenderer::renderUserSequence (int t) noexcept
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
        generatedCutByLinear = generatedCutByLinear || generatedScheduler.noteCount != 0;
        releaseNotes (generatedScheduler, t, true);
        releaseNotes (userScheduler, t, true);
    }

    userCutByLinear = false;
    startChord (userScheduler, chord, 1, sequencerChord, t);
}

void KWRenderer::renderGeneratedSequence (int t) noexcept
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

        k = generatedSequence.stepTable[(size_t) step];

        if (k == KWStepSequence::noChord || k >= generatedSequence.chords.size())
            return;

        chord = generatedSequence.chords[k];
    }

    if (context.sequencer.linear.getValue())
    {
        userCutByLinear = userCutByLinear || userScheduler.noteCount != 0;
        releaseNotes (generatedScheduler, t, true);
        releaseNotes (userScheduler, t, true);
    }

    generatedCutByLinear = false;
    startChord (generatedScheduler, chord, 1, sequencerChord, t);
}

void KWRenderer::startChord (KWNoteScheduler& scheduler, const KWChord& chord, int channel, KWValue<ChordPair, DummyUndoManager>& published, int t) noexcept
{
    // A chord still holding notes in this scheduler would lose them when it is rebuilt: they are
    // released first, so no note hangs and the shared-pitch counts stay exact.
    if (scheduler.noteCount != 0 || scheduler.hasSoundingNotes())
        releaseNotes (scheduler, t, false);

    if (chord.note < 128)
        keys.triggerKeys.set ((size_t) chord.note);

    scheduler = KWNoteScheduler::fromChord (chord, channel, (int) sampleRate, noteLengths);
    scheduler.setStepLength (noteLengths);
    published.setValue ({ true, chord }, notifyOnly);
    publishKeys();
}

//==================================================================================================
// Pads and note input.

bool KWRenderer::takePadHandOver (bool& held) noexcept
{
    // One exchange and one atomic load per sample; the pad's lock is taken only to copy a chord.
    const auto changed = padsChanged.exchange (false);
    held = padHeld.load();
    return changed;
}

KWChord KWRenderer::takePadChord() noexcept
{
    const juce::SpinLock::ScopedLockType sl (padLock);
    return padChord;
}

void KWRenderer::endPadChord (int t) noexcept
{
    const auto note = padScheduler.note;
    releaseNotes (padScheduler, t, false);

    const auto current = playedChord.getValue();

    if (current.first && (int) current.second.note == note)
        playedChord.setValue ({ false, current.second }, notifyOnly);
}

void KWRenderer::renderPadChordFree (int t) noexcept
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

        releaseNotes (padScheduler, t, false);

        startChord (padScheduler, takePadChord(), 1, playedChord, t);
    }

    renderScheduler (padScheduler, t);
}

void KWRenderer::renderPadChordSynced (int t, double sixteenthPosition) noexcept
{
    const auto n = (std::int32_t) (juce::int64) std::floor (sixteenthPosition);
    auto held = false;

    if (takePadHandOver (held))
    {
        if (held)
        {
            releaseNotes (padScheduler, t, false);
            padStarted = false;
        }
        else
        {
            endPadChord (t);
        }
    }

    if (! held)
    {
        lastPadSixteenth = n;
        return;
    }

    if (n != lastPadSixteenth && ! padStarted)
    {
        startChord (padScheduler, takePadChord(), 1, playedChord, t);
        padStarted = true;
    }

    renderScheduler (padScheduler, t);
    lastPadSixteenth = n;
}

void KWRenderer::renderPlayedChord (int t) noexcept
{
    auto& s = noteInputScheduler;

    if (playedChordChanged.load (std::memory_order_relaxed) && playedChordChanged.exchange (false) && s.isArpeggiator() && s.noteCount != 0 && s.hasSoundingNotes())
    {
        const auto current = playedChord.getValue();

        if (current.first && current.second.mode == KWChordMode::arp)
        {
            // The running arpeggio keeps its note, channel, position, step and sounding notes, so it
            // goes on in time with the edited notes from its next step.
            const auto edited = KWNoteScheduler::fromChord (current.second, s.channel, (int) sampleRate, noteLengths);
            s.noteCount = edited.noteCount;
            s.pitches = edited.pitches;
            s.velocities = edited.velocities;
            s.arpeggiatorMode = edited.arpeggiatorMode;
            s.arpeggiatorNoteLength = edited.arpeggiatorNoteLength;
            s.arpeggiatorSwing = edited.arpeggiatorSwing;
            s.setStepLength (noteLengths);
        }
    }

    renderScheduler (s, t);
}

void KWRenderer::handleNote (const juce::MidiMessage& message, int t) noexcept
{
    const auto* data = message.getRawData();
    const auto status = data[0] & 0xf0;
    const auto pitch = (int) (data[1] & 0x7f);
    const auto isNoteOff = status == 0x80 || (status == 0x90 && data[2] == 0);

    if (isNoteOff && pitch != noteInputScheduler.note)
        return;

    // One note-input chord sounds at a time: a note-on ends the previous one, its note-off ends it.
    releaseNotes (noteInputScheduler, t, false);

    if (isNoteOff)
    {
        const auto current = playedChord.getValue();

        if (current.first && (int) current.second.note == pitch)
            playedChord.setValue ({ false, current.second }, notifyOnly);

        return;
    }

    auto& dice = context.dice;
    dice.rollTriggers();
    startChord (noteInputScheduler, dice.createChord (pitch), (data[0] & 0x0f) + 1, playedChord, t);
    hasPlayedChord.setValue (true, notifyOnly);
}

//==================================================================================================
// Controller actions.

namespace
{
namespace ActionCode
{
    constexpr int globalDice = 0;
    constexpr int infinityOnOff = 1;
    constexpr int infinitySteps = 2;
    constexpr int sequencerSteps = 3;
    constexpr int quantization = 4;
    constexpr int octaveTranspose = 5;
    constexpr int inversionsDice = 6;
    constexpr int velocityDice = 7;
    constexpr int timingDice = 8;
    constexpr int sequencerDice = 9;
    constexpr int firstLoadPreset = 101;
    constexpr int firstTriggerPad = 121;
    constexpr int numSlots = 16;
} // namespace ActionCode

/** A controller value 0..127 onto lowest..lowest + span, in single precision, truncated toward 0. */
int scaleController (int value, int span, int lowest) noexcept
{
    return (int) ((float) value / 127.0f * (float) span + (float) lowest);
}
} // namespace

void KWRenderer::handleController (const juce::MidiMessage& message, int t) noexcept
{
    const auto* data = message.getRawData();
    const auto action = context.host.findControllerAction ((data[0] & 0x0f) + 1, data[1] & 0x7f);

    if (action < 0)
        return;

    runControllerAction (action, (int) (data[2] & 0x7f), t);
}

void KWRenderer::runControllerAction (int code, int v, int t) noexcept
{
    using namespace ActionCode;
    auto& sequencer = context.sequencer;
    auto& dice = context.dice;
    const auto pressed = v == 127;

    switch (code)
    {
        case globalDice:
            if (pressed)
            {
                dice.diceGlobal();
            }
            return;
        case infinityOnOff:
            sequencer.infinityEnabled.setValue (pressed, notifyOnly);
            return;
        case infinitySteps:
            sequencer.infinityCycles.setValue (scaleController (v, 15, 1), notifyOnly);
            return;
        case sequencerSteps:
            sequencer.steps.setValue (scaleController (v, 63, 1), notifyOnly);
            return;
        case quantization:
            sequencer.noteLength.setValue ((KWNoteLength) scaleController (v, 11, 0), notifyOnly);
            return;
        case octaveTranspose:
            sequencer.globalOctave.setValue (scaleController (v, 4, -2), notifyOnly);
            return;
        case inversionsDice:
            if (pressed)
            {
                dice.diceInversions();
            }
            return;
        case velocityDice:
            if (pressed)
            {
                dice.diceVelocities();
            }
            return;
        case timingDice:
            if (pressed)
            {
                dice.diceTimings();
            }
            return;
        case sequencerDice:
            if (pressed)
            {
                dice.generateSequence (false);
                generatedSequenceChanged.exchange (true);
            }
            return;
        default:
            break;
    }

    if (code >= firstLoadPreset && code < firstLoadPreset + numSlots)
    {
        releaseNotes (generatedScheduler, t, true);
        releaseNotes (userScheduler, t, true);
        context.host.loadSequencerPresetForPad (code - firstLoadPreset);
        // The loaded patterns play from this sample on, not from the listeners' next tick: the
        // step clock takes them before it next reads a pattern.
        generatedSequenceChanged.exchange (true);
        userSequenceChanged.exchange (true);
        return;
    }

    if (code >= firstTriggerPad && code < firstTriggerPad + numSlots)
    {
        releasePadChord();

        if (! pressed)
            return;

        const auto pads = sequencer.padChords.getValue();

        for (const auto& chord : pads)
        {
            if ((int) chord.firstStep == code - firstTriggerPad)
            {
                setPadsConfiguration (chord);
                return;
            }
        }
    }
}
