#pragma once

#include "engine/KWRenderer.h"

/** The tests' and benchmarks' one way into a renderer's audio-thread state: references to what
    they set up or check, and the sample-by-sample walk the event walk is compared with. Only
    tests and benchmarks include this header; the engine declares the struct a friend.

    Take it between blocks, on the thread that runs them.
*/
struct KWRendererTestAccess
{
    explicit KWRendererTestAccess (KWRenderer& r) noexcept
        : renderer (r), generatedScheduler (r.stepClock.generatedScheduler), userScheduler (r.stepClock.userScheduler), noteInputScheduler (r.padsAndNotes.noteInputScheduler), padScheduler (r.padsAndNotes.padScheduler), generatedSequence (r.stepClock.generatedSequence), userSequence (r.stepClock.userSequence), generatedSequenceChanged (r.stepClock.generatedSequenceChanged), userSequenceChanged (r.stepClock.userSequenceChanged), stepPosition (r.stepClock.stepPosition), noteCounts (r.ledger.noteCounts), incoming (r.incoming), hostBpm (r.transport.hostBpm), samplePosition (r.transport.samplePosition), positionFraction (r.transport.positionFraction), wholeNoteSamples (r.transport.wholeNoteSamples), noteLengths (r.transport.noteLengths), sampleRate (r.transport.sampleRate), blockStart (r.transport.blockStart), blockLength (r.transport.blockLength)
    {
    }

    /** processBlock visiting every sample instead of jumping between events. */
    void processEverySample (juce::MidiBuffer& midi, int numSamples, const KWRenderer::Position& position)
    {
        renderer.renderBlock (midi, numSamples, position, true);
    }

    KWRenderer& renderer;

    // The four schedulers, which a test may also fill directly.
    KWNoteScheduler& generatedScheduler;
    KWNoteScheduler& userScheduler;
    KWNoteScheduler& noteInputScheduler;
    KWNoteScheduler& padScheduler;

    // The step clock.
    const KWStepSequence& generatedSequence;
    const KWStepSequence& userSequence;
    const std::atomic<bool>& generatedSequenceChanged;
    const std::atomic<bool>& userSequenceChanged;
    const std::int32_t& stepPosition;

    // The note ledger: chords holding each note, by channel (0..15) and pitch.
    const std::array<std::array<std::uint8_t, 128>, 16>& noteCounts;

    // The block as the renderer read it.
    const juce::MidiBuffer& incoming;
    const double& hostBpm;
    const juce::int64& samplePosition;
    const double& positionFraction;
    const double& wholeNoteSamples;
    const KWNoteScheduler::NoteLengths& noteLengths;
    const double& sampleRate;
    const std::int32_t& blockStart;
    const std::int32_t& blockLength;
};
