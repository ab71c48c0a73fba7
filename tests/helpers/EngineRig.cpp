/*
 * Stands in for the level above the engine and drives its renderer block by block. The rig answers
 * the engine's questions about controllers and rhythms from plain members that a test can edit.
 * The driver passes one MIDI buffer through the renderer, reads the output back from it and then
 * moves the sample count and the play head on together.
 */
#include "helpers/EngineRig.h"

#include "core/KWFactoryTables.h"
#include "core/KWScopedDeferNotifications.h"

namespace
{
/** A rhythm as the presets manager prepares it: the slots that start within 64 steps. */
KWPreparedRhythm prepareRhythm (const KWRhythmicPreset& rhythm) noexcept
{
    KWPreparedRhythm out;
    out.stepsCount = rhythm.stepsCount;

    // Slots past the capacity are dropped, so push_back never has to grow the list; stepsCount
    // stays the same even when slots are left out.
    for (const auto& step : rhythm.steps)
        if (step.first < 64 && out.steps.size() < out.steps.capacity())
            out.steps.push_back (step);

    return out;
}
} // namespace

EngineRig::EngineRig()
{
    controllerActions.fill (-1);

    // Row 0 lands on controller 14 and row 3 on 17; the table may have at most 114 rows to stay
    // within 128 entries.
    for (int i = 0; i < numMidiActions; ++i)
        controllerActions[(size_t) (14 + i)] = (int) midiActionTable[(size_t) i].id;
}

EngineRig::~EngineRig() = default;

int EngineRig::findControllerAction (int channel, int controller) const noexcept
{
    // With ccChannel at 3, a controller on channel 5 gives -1; at 0 the channel is not looked at.
    const auto wanted = ccChannel.load();

    if ((wanted != 0 && channel != wanted) || controller < 0 || controller >= 128)
        return -1;

    return controllerActions[(size_t) controller];
}

void EngineRig::loadSequencerPresetForPad (int padIndex)
{
    padPresetsLoaded.push_back (padIndex);
}

bool EngineRig::getPreparedRhythm (int index, KWPreparedRhythm& out) const noexcept
{
    if (index >= 0 && index < numFactoryRhythmicPresets)
    {
        out = prepareRhythm (factoryRhythmicPresets[(size_t) index]);
        return true;
    }

    // User rhythms follow the factory ones: with 18 of those, index 20 is userRhythms[2]. A
    // negative index stays negative here and falls through.
    const auto user = index - numFactoryRhythmicPresets;

    if (user >= 0 && user < (int) userRhythms.size())
    {
        out = userRhythms[(size_t) user];
        return true;
    }

    // An unknown index still fills out, with the first factory rhythm, so only the result tells
    // that it was not found.
    out = prepareRhythm (factoryRhythmicPresets[0]);
    return false;
}

//==================================================================================================
EngineDriver::EngineDriver (KWEngine& engineToDrive, int blockSizeToUse, double sampleRateToUse)
    : engine (engineToDrive), blockSize (blockSizeToUse), sampleRate (sampleRateToUse)
{
    engine.renderer.prepareToPlay (sampleRate);
}

std::vector<EngineDriver::Event> EngineDriver::process (const juce::MidiBuffer& incoming)
{
    midi = incoming;

    {
        // The audio thread's rule: values written here reach listeners from their timers.
        const KWScopedDeferNotifications deferred;
        engine.renderer.processBlock (midi, blockSize, KWRenderer::readPosition (&playHead));
    }

    std::vector<Event> events;
    // With blocks of 512, an event at position 10 of the second block gets sample 522. This must
    // come before samplesDone moves on.
    for (const auto metadata : midi)
        events.push_back ({ samplesDone + metadata.samplePosition, metadata.getMessage() });

    samplesDone += blockSize;
    playHead.advance (blockSize);
    return events;
}

std::vector<EngineDriver::Event> EngineDriver::run (int numBlocks)
{
    std::vector<Event> events;
    for (int i = 0; i < numBlocks; ++i)
        for (auto& e : process())
            events.push_back (std::move (e));
    return events;
}
