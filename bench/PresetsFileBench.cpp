/*
 * Times two costs of a presets file that should grow no faster than its size: reading contents
 * that do not parse, and saving a long list of sequencer presets. Both write their file into a
 * temporary folder before the loop and delete the folder afterwards. The throughput set at the end
 * of each makes the sizes comparable.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "helpers/ReplacingAll.h"
#include "processor/presets/KWPresetsFile.h"

namespace
{
/** Reading a damaged presets file of the given size, which must grow linearly with it. */
void DamagedPresetsFileRead (benchmark::State& state)
{
    const auto kind = state.range (0);
    const auto size = (size_t) state.range (1);
    const auto folder = juce::File::createTempFile ("presets-damaged-bench");
    folder.createDirectory();
    KWPresetsFile file (folder.getChildFile ("presets.xml"));

    juce::MemoryBlock bytes;

    if (kind == 0)
    {
        // The fixed seed gives the same bytes on every run, so results can be compared.
        juce::Random random (3);
        bytes.setSize (size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (char) random.nextInt (256);
    }
    else
    {
        // The root element is never closed, and each round adds six bytes: a processing
        // instruction and one character of text. The text may end up to five bytes past the size
        // asked for, so the throughput uses the real byte count.
        juce::String text ("<Presets>");
        while ((size_t) text.getNumBytesAsUTF8() < size)
            text << "<?p?>x";
        bytes.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    file.getFile().replaceWithData (bytes.getData(), bytes.getSize());

    for (auto _ : state)
        benchmark::DoNotOptimize (file.read());

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytes.getSize());
    folder.deleteRecursively();
}

/** One save into a file of sequencer presets, every one of them bound to a slot. */
void PresetsFileSaveWithSlotBindings (benchmark::State& state)
{
    const auto numPresets = (int) state.range (0);
    const auto folder = juce::File::createTempFile ("presets-slots-bench");
    folder.createDirectory();
    KWPresetsFile file (folder.getChildFile ("presets.xml"));

    KWPresetsFile::Contents contents;

    for (int i = 0; i < numPresets; ++i)
    {
        auto body = std::make_shared<juce::XmlElement> ("SequencerPreset");
        body->setAttribute ("steps", i % 64);
        contents.sequencers.push_back ({ false, i % 17, "Sequence " + juce::String (i), body });
    }

    file.update (replacingAll (contents));

    // Passes no change, so the list keeps its length and each pass does the same work.
    for (auto _ : state)
        file.update ({});

    // Counts presets, not saves: an equal rate at 1000 and 16000 means the time grows linearly.
    state.SetItemsProcessed (state.iterations() * numPresets);
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (DamagedPresetsFileRead)->Args ({ 0, 1 << 18 })->Args ({ 0, 1 << 20 })->Args ({ 1, 1 << 18 })->Args ({ 1, 1 << 20 })->Unit (benchmark::kMillisecond);
BENCHMARK (PresetsFileSaveWithSlotBindings)->Arg (1000)->Arg (4000)->Arg (16000)->Unit (benchmark::kMillisecond);
