/*
 * Times two separate jobs: sending one block of note-ons through a MIDI manager to several
 * outputs, and adding then removing a rhythm in a presets file of growing size. The first hands
 * the manager a device list whose outputs discard what they get, so the outputs must be enabled
 * before the loop starts. The second works in a temporary folder that is filled before the timing
 * and deleted after it.
 */
#include <benchmark/benchmark.h>

#include "helpers/ReplacingAll.h"
#include "processor/KWMidiManager.h"
#include "processor/presets/KWPresetsFile.h"

namespace
{
/** Outputs that only count what they are handed, so the figure is the manager's own work. */
class CountingDevices : public KWMidiDevices
{
public:
    explicit CountingDevices (int numOutputs)
    {
        for (int i = 0; i < numOutputs; ++i)
            outputs.add ({ "Out " + juce::String (i), "id" + juce::String (i) });
    }

    juce::Array<juce::MidiDeviceInfo> getInputs() override { return {}; }
    juce::Array<juce::MidiDeviceInfo> getOutputs() override { return outputs; }

    std::unique_ptr<KWMidiOutputDevice> openOutput (const juce::String&) override
    {
        struct Output : public KWMidiOutputDevice
        {
            void startBackgroundThread() override {}
            void stopBackgroundThread() override {}
            void sendNow (const juce::MidiMessage&) override {}
            bool queue (const juce::uint8* data, int, double timeMs) noexcept override
            {
                // Counts as a use of the first byte and the time, so the compiler cannot drop the
                // work of producing them. It reads data[0], so a message must have at least one
                // byte.
                benchmark::DoNotOptimize (data[0]);
                benchmark::DoNotOptimize (timeMs);
                return true;
            }
            void queueRelease (int) noexcept override {}
        };

        return std::make_unique<Output>();
    }

private:
    juce::Array<juce::MidiDeviceInfo> outputs;
};

void MidiManagerSendBlock (benchmark::State& state)
{
    const auto numOutputs = (int) state.range (0);
    const auto numEvents = (int) state.range (1);

    KWMidiManager manager (std::make_unique<CountingDevices> (numOutputs));
    manager.setSampleRate (48000.0);

    for (int i = 0; i < numOutputs; ++i)
    {
        // MIDI channels run from 1 to 16, so the modulo wraps: output 15 gets channel 16 and
        // output 16 would get channel 1 again.
        manager.setOutputChannel (i, 1 + i % 16);
        manager.setOutputEnabled (i, true);
    }

    juce::MidiBuffer block;
    block.ensureSize (4096);

    // Pitches stay within 36 to 99 and the events lie four samples apart: with 256 events the last
    // one has pitch 99 at sample 1020.
    for (int i = 0; i < numEvents; ++i)
        block.addEvent (juce::MidiMessage::noteOn (1, 36 + i % 64, (juce::uint8) 100), i * 4);

    for (auto _ : state)
        manager.processBlock (block);

    state.SetItemsProcessed (state.iterations() * numOutputs * numEvents);
}

void PresetsFileUpdate (benchmark::State& state)
{
    const auto numPresets = (int) state.range (0);
    // Only picks an unused name in the temp directory; the folder itself has to be created next.
    const auto folder = juce::File::createTempFile ("presets-bench");
    folder.createDirectory();
    KWPresetsFile file (folder.getChildFile ("presets.xml"));

    KWPresetsFile::Contents contents;

    for (int i = 0; i < numPresets; ++i)
    {
        auto body = std::make_shared<juce::XmlElement> ("SessionPreset");

        for (int a = 0; a < 40; ++a)
            body->setAttribute ("value" + juce::String (a), i * a);

        contents.sessions.push_back ({ "Session " + juce::String (i), body });
    }

    file.update (replacingAll (contents));
    const KWRhythmicPreset rhythm { "Beat", 16, { { 0, 0 }, { 8, 0 } } };

    for (auto _ : state)
    {
        // The pair belongs together: the remove undoes the add, so the file does not grow from
        // pass to pass. That is why two items are counted per iteration.
        file.update (KWPresetsChanges::addRhythm (rhythm));
        file.update (KWPresetsChanges::removeRhythm (rhythm));
    }

    state.SetItemsProcessed (state.iterations() * 2);
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (MidiManagerSendBlock)->Args ({ 1, 16 })->Args ({ 4, 64 })->Args ({ 8, 256 });
BENCHMARK (PresetsFileUpdate)->Arg (10)->Arg (200)->Arg (4000)->Arg (16000)->Unit (benchmark::kMillisecond);
