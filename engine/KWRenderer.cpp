#include "engine/KWRenderer.h"

#include <cmath>

#include "core/KWSequencerModel.h"
#include "processor/KWManager.h"

namespace
{
constexpr int notifyOnly = 1;
constexpr int notifyAndRecord = 3;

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

KWRenderer::KWRenderer (KWManager* owner)
    : manager (owner)
{
    bpm.undoManager = &owner->undoManager;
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
    auto& sequencer = manager->sequencer;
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
    padHeld = false;

    if (anyNoteSounding())
    {
        // Forgetting sounding notes would leave them hanging in the host's instruments: the next
        // block answers with their note-offs and controller 123, then empties the schedulers.
        allNotesOffRequested.exchange (true);
    }
    else
    {
        emptySchedulers();
        noteCounts.fill (0);
        keys = {};
        publishKeys();
    }
}

bool KWRenderer::anyNoteSounding() const noexcept
{
    for (auto count : noteCounts)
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

    // A tempo that is missing, zero, negative or not a number never reaches a division.
    if (position.bpm > 0.0 && std::isfinite (position.bpm))
        hostBpm = position.bpm;

    const auto w = 240.0 / hostBpm * sampleRate;

    if (w != wholeNoteSamples)
    {
        wholeNoteSamples = w;

        for (size_t i = 0; i < noteLengths.size(); ++i)
            noteLengths[i] = noteLengthFractions[i] * w;
    }

    for (auto* s : { &generatedScheduler, &userScheduler, &noteInputScheduler, &padScheduler })
        s->setStepLength (noteLengths);

    samplePosition = position.timeInSamples;

    if (samplePosition == 0 && position.ppqPosition != 0.0 && std::isfinite (position.ppqPosition))
        samplePosition = (juce::int64) std::floor (position.ppqPosition * noteLengths[3]);

    blockStart = samplePosition < 0 ? (std::int32_t) juce::jmin (-samplePosition, (juce::int64) numSamples) : 0;
    blockLength = numSamples - blockStart;

    if (hostBpm != bpm.getValue())
        bpm.setValue (hostBpm, notifyOnly);
}

void KWRenderer::processBlock (juce::MidiBuffer& midi, int numSamples, const Position& position)
{
    numSamples = juce::jmax (0, numSamples);
    updateTransport (numSamples, position);

    // Only notes and controllers are ever handled; everything else is dropped here already, so
    // a large system message never makes the renderer's own buffer grow.
    incoming.clear();

    for (const auto metadata : midi)
        if (isNoteOrController (metadata.data, metadata.numBytes))
            incoming.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
    keyboardState.processNextMidiBuffer (incoming, 0, numSamples, true);

    output.clear();

    answerAllNotesOff();
    syncSequences();

    auto event = incoming.cbegin();
    const auto end = incoming.cend();

    if (blockLength > 0)
    {
        for (int t = blockStart; t < numSamples; ++t)
        {
            for (; event != end && handlingSample ((*event).samplePosition, blockStart, numSamples) <= t; ++event)
                dispatch ((*event).getMessage(), t);

            runSample (t);
        }
    }

    // A block made only of pre-roll runs no sample, but its note-offs still count.
    for (; event != end; ++event)
        dispatch ((*event).getMessage(), handlingSample ((*event).samplePosition, blockStart, numSamples));

    midi.clear();

    for (const auto metadata : output)
        midi.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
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

    // Pitches still counted belong to no scheduler any more (a prepare in between): stop them too.
    for (int pitch = 0; pitch < 128; ++pitch)
        if (noteCounts[(size_t) pitch] != 0)
            output.addEvent (juce::MidiMessage::noteOff (1, pitch, (juce::uint8) 0), t);

    output.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), t);

    emptySchedulers();
    noteCounts.fill (0);
    keys = {};
    publishKeys();
}

void KWRenderer::runSample (int t) noexcept
{
    auto& sequencer = manager->sequencer;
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
        renderPadChordSynced (t, (double) (samplePosition + t) / noteLengths[7]);
    else
        renderPadChordFree (t);
}

//==================================================================================================
void KWRenderer::renderScheduler (KWNoteScheduler& scheduler, int t) noexcept
{
    if (scheduler.noteCount != 0 && (scheduler.soundingCount < scheduler.noteCount || scheduler.isArpeggiator())
        && scheduler.timeToNextEvent() == 0)
    {
        if (scheduler.isArpeggiator())
            releaseDueNotes (scheduler, t);

        const auto octaveShift = manager->sequencer.globalOctave.getValue();

        for (const auto& noteOn : scheduler.nextNotes (octaveShift))
        {
            const auto pitch = (size_t) noteOn.getNoteNumber();

            if (noteCounts[pitch] != 0)
                output.addEvent (juce::MidiMessage::noteOff (noteOn.getChannel(), (int) pitch, (juce::uint8) 0), t);

            noteCounts[pitch] = (std::uint8_t) juce::jmin (255, noteCounts[pitch] + 1);
            output.addEvent (noteOn, t);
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

    if (noteCounts[pitch] > 0)
        --noteCounts[pitch];

    if (noteCounts[pitch] == 0)
    {
        output.addEvent (noteOff, t);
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
    padChord = chord;
    padHeld = true;
    padsChanged.exchange (true);
}

void KWRenderer::releasePadChord() noexcept
{
    padHeld = false;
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
    bpm.setValue (90.0, notifyAndRecord);
}

int KWRenderer::getPlayingStepIndex() const
{
    const auto sounding = sequencerChord.getValue();

    if (! sounding.first)
        return -1;

    const auto step = currentStep.getValue();
    const auto pattern = manager->sequencer.zadurOzazid.getValue();

    for (size_t i = 0; i < pattern.size(); ++i)
    {
        const auto& chord = pattern[i];

        if ((int) chord.firstStep <= step && step < (int) chord.firstStep + (int) chord.steps)
            return (int) i;
    }

    return -1;
}

void KWRenderer::renderStandaloneSynth (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ignoreUnused (midi);

    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, buffer.getNumSamples());
}

//==================================================================================================
// Sequence playback, pads, note input and controllers. Their rules are filled in with the
// sequencer, pad and controller work; until then the patterns, the pads and incoming notes and
// controllers play nothing.

void KWRenderer::syncSequences() noexcept {}

void KWRenderer::runStepClock (int) noexcept {}

void KWRenderer::renderPlayedChord (int t) noexcept
{
    renderScheduler (noteInputScheduler, t);
}

void KWRenderer::renderPadChordFree (int) noexcept {}

void KWRenderer::renderPadChordSynced (int, double) noexcept {}

void KWRenderer::handleNote (const juce::MidiMessage&, int) noexcept {}

void KWRenderer::handleController (const juce::MidiMessage&, int) noexcept {}
