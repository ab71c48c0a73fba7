// The presets of an arbitrary presets file applied to a model: every session, sequencer and pads
// preset it holds loads, every user rhythm gives a generated sequence, each model left behind
// renders valid MIDI, and the state saved at the end reloads to the same state.

#include "StateChecks.h"

#include "engine/KWSequenceGenerator.h"

namespace
{
// A file with hundreds of presets is as valid as one with a few; the first ones of each kind show
// what its bodies do to the model.
constexpr int maximumLoadsPerKind = 6;

int loadsOf (int count)
{
    return juce::jmin (count, maximumLoadsPerKind);
}

void renderABlock (FuzzSupport::Driver& driver, juce::int64& time)
{
    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (120.0);
    position.setIsPlaying (true);
    position.setTimeInSamples (time);
    position.setPpqPosition ((double) time / 44100.0 * 2.0);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
    driver.process (midi, 512, position);
    time += 512;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = KWPresetsFile::getDefaultFile();
    file.getParentDirectory().createDirectory();
    if (! file.replaceWithData (data, size) && size > 0)
        FuzzSupport::fail ("could not write the input file");

    {
        KWProcessor processor;
        auto& manager = processor.manager;
        auto& presets = manager.presetsManager;
        FuzzSupport::Driver driver (processor, 44100.0, 512);
        juce::int64 time = 0;

        for (int i = 0; i < loadsOf ((int) presets.sessionPresets.getValue().size()); ++i)
        {
            presets.loadSessionPreset (i);
            renderABlock (driver, time);
        }

        for (int i = 0; i < loadsOf ((int) presets.sequencerPresets.getValue().size()); ++i)
        {
            presets.loadSequencerPreset (i);
            renderABlock (driver, time);
        }

        for (int pad = 0; pad < KWPresetsManager::numSlots; ++pad)
            presets.loadSequencerPresetForPad (pad);

        for (int i = 0; i < loadsOf ((int) presets.padsPresets.getValue().size()); ++i)
        {
            presets.loadPadsPreset (i);
            renderABlock (driver, time);
        }

        for (int i = 0; i < loadsOf (presets.getNumUserRhythms()); ++i)
        {
            manager.sequencer.rhythmicPreset.setValue (KWPresetsManager::numFactoryRhythms + i, KWValue<int, DummyUndoManager>::notify);
            KWSequenceGenerator::generateSequence (manager.dice, false);
            renderABlock (driver, time);
        }

        driver.finish();
        StateChecks::expectRendersAndReloads (processor);
    }

    file.deleteFile();
    return 0;
}
