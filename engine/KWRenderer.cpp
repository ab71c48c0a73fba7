#include "engine/KWRenderer.h"

#include <cmath>

#include "core/KWSequencerModel.h"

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
                      { padsAndNotes.markPlayedChordPending(); });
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
        transport.sampleRate = newSampleRate;

    output.ensureSize (midiBufferBytes);
    incoming.ensureSize (midiBufferBytes);

    padsAndNotes.forgetHeldPad();

    if (ledger.anyNoteSounding())
    {
        // Forgetting sounding notes would leave them hanging in the host's instruments: the next
        // block answers with their note-offs and controller 123, then empties the schedulers.
        allNotesOffRequested.exchange (true);
    }
    else
    {
        emptySchedulers();
        ledger.forget();
    }
}

void KWRenderer::emptySchedulers() noexcept
{
    stepClock.emptySchedulers();
    padsAndNotes.emptySchedulers();
}

void KWRenderer::updateTransport (int numSamples, const Position& position) noexcept
{
    transport.follow (position, numSamples);

    // The arpeggios take the block's note lengths, the step clock and the pads what the host did.
    stepClock.followTempo();
    padsAndNotes.followTempo();
    stepClock.followHost (transport.motion);
    padsAndNotes.followHost (transport.motion);

    if (transport.hostBpm != bpm.getValue())
        bpm.setValue (transport.hostBpm, notifyOnly);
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
    stepClock.syncSequences();

    auto event = incoming.cbegin();
    const auto end = incoming.cend();

    if (transport.blockLength > 0)
    {
        for (int t = transport.blockStart; t < numSamples;)
        {
            for (; event != end && handlingSample ((*event).samplePosition, transport.blockStart, numSamples) <= t; ++event)
                dispatch ((*event).getMessage(), t);

            runSample (t);

            auto next = t + 1;

            if (! everySample && next < numSamples)
            {
                const auto nextIncoming = event != end ? handlingSample ((*event).samplePosition, transport.blockStart, numSamples) : numSamples;
                next = nextEventSample (t, juce::jlimit (t + 1, numSamples, nextIncoming));
                skipQuietSamples (t + 1, next);
            }

            t = next;
        }
    }

    // A block made only of pre-roll runs no sample, but its note-offs still count.
    for (; event != end; ++event)
        dispatch ((*event).getMessage(), handlingSample ((*event).samplePosition, transport.blockStart, numSamples));

    // Patterns changed by the block's own actions are taken now, so that between blocks the
    // playback copies hold what the block played from (or would play from next).
    stepClock.syncSequences();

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
    {
        position.ppqPosition = *ppq;
        position.hasPpqPosition = true;
    }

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
        padsAndNotes.handleNote (message, t);
    else
        controllerActions.handleController (message, t);
}

void KWRenderer::answerAllNotesOff() noexcept
{
    if (! allNotesOffRequested.exchange (false))
        return;

    const auto t = handlingSample (transport.blockStart, transport.blockStart, transport.blockStart + transport.blockLength);

    padsAndNotes.releaseAll (t);
    stepClock.releasePatterns (t);

    // Notes still counted belong to no scheduler any more (a prepare in between): stop them too,
    // each on its own channel.
    ledger.stopCountedNotes (t);

    outputWriter.add (juce::MidiMessage::controllerEvent (1, 123, 0), t);

    emptySchedulers();
    ledger.forget();
}

void KWRenderer::runSample (int t) noexcept
{
    // Within one sample notes leave in this order: what ends the sequence chords, the note-input
    // chord, the two patterns, the pad.
    stepClock.beginSample (t);
    padsAndNotes.renderPlayedChord (t);
    stepClock.renderSchedulers (t);

    if (padsLockedToTempo())
        padsAndNotes.renderPadChordSynced (t, transport.clockCoordinate (t, transport.noteLength (KWNoteLength::sixteenth)));
    else
        padsAndNotes.renderPadChordFree (t);
}

bool KWRenderer::padsLockedToTempo() const noexcept
{
    return context.sequencer.lockPadsToTempo.getValue() && stepClock.isRunning();
}

//==================================================================================================
// The event walk: between two event samples nothing reaches the output, so the samples in
// between are passed in one go. Every estimate here is checked against the exact expressions the
// sample routine uses; a sample taken as an event that is not one costs time, never a difference.

int KWRenderer::nextEventSample (int t, int limit) const noexcept
{
    // A panic waiting for the next block keeps the walk at every sample: it costs time, never a
    // difference.
    if (limit <= t + 1 || allNotesOffRequested.load())
        return t + 1;

    const auto next = stepClock.nextEventSample (t, limit);
    return padsAndNotes.nextEventSample (t, next, padsLockedToTempo());
}

void KWRenderer::skipQuietSamples (int from, int to) noexcept
{
    stepClock.skipQuietSamples (from, to);
    padsAndNotes.skipQuietSamples (from, to, padsLockedToTempo());
}

//==================================================================================================
void KWRenderer::requestAllNotesOff() noexcept
{
    allNotesOffRequested.exchange (true);
}

void KWRenderer::setPadsConfiguration (const KWChord& chord) noexcept
{
    padsAndNotes.setPadsConfiguration (chord);
}

void KWRenderer::requestPadChordRestart() noexcept
{
    releasePadChord();
}

void KWRenderer::releasePadChord() noexcept
{
    padsAndNotes.releasePadChord();
}

void KWRenderer::markGeneratedSequenceChanged() noexcept
{
    stepClock.markGeneratedSequenceChanged();
}

void KWRenderer::markUserSequenceChanged() noexcept
{
    stepClock.markUserSequenceChanged();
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
