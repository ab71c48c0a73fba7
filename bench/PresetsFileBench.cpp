#include <benchmark/benchmark.h>

#include <memory>

#include "helpers/PresetsOnDisk.h"
#include "helpers/ReplacingAll.h"
#include "helpers/ScopedTempHome.h"
#include "processor/KWProcessor.h"
#include "processor/presets/KWPresetsFile.h"
#include "processor/presets/KWPresetsLock.h"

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
        juce::Random random (3);
        bytes.setSize (size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (char) random.nextInt (256);
    }
    else
    {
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

    for (auto _ : state)
        file.update ({});

    state.SetItemsProcessed (state.iterations() * numPresets);
    folder.deleteRecursively();
}
/** HOME for the benchmark's time, with a presets file of that many session presets (each the
    body of a fresh instance's state), written as an earlier instance would have left it.
*/
struct Library
{
    explicit Library (int numPresets)
    {
        juce::XmlElement body ("SessionPreset");
        KWProcessor().manager.saveState (body);
        juce::StringArray names;

        for (int i = 0; i < numPresets; ++i)
            names.add ("Library " + juce::String (i));

        PresetsOnDisk::seed (KWPresetsFile::getDefaultFile(), names, body, {});
    }

    ScopedTempHome home;
};

void addFileSize (benchmark::State& state)
{
    state.counters["fileMB"] = (double) KWPresetsFile::getDefaultFile().getSize() / (1024.0 * 1024.0);
}

/** A later save: one session saved through an instance's presets manager into the library, after
    the instance already saved once: the journal entry, the presets lock and the merge into the
    file, as the message thread waits for them. The preset is deleted again outside the timing,
    so the library keeps its size.
*/
void PresetsManagerSaveIntoLibrary (benchmark::State& state)
{
    const Library library ((int) state.range (0));
    KWProcessor processor;
    auto& presets = processor.manager.presetsManager;

    const auto saveAndDelete = [&presets] (benchmark::State* timed)
    {
        presets.saveSessionPreset ("Saved");

        if (timed != nullptr)
            timed->PauseTiming();

        presets.deleteSessionPreset ((int) presets.sessionPresets.getValue().size() - 1);

        if (timed != nullptr)
            timed->ResumeTiming();
    };

    // The instance's first save is PresetsManagerFirstSave's.
    saveAndDelete (nullptr);

    for (auto _ : state)
        saveAndDelete (&state);

    addFileSize (state);
}

/** The first save of an instance that has just started: a presets manager built on the library
    (not timed), then its first session save. Argument 1: the instance started while another
    instance's change waited in its journal and that one held the presets lock (it reads the
    library with the journals, without the lock), which it let go before the save; the save then
    merges that change too. The presets are deleted and the manager ended outside the timing.
*/
void PresetsManagerFirstSave (benchmark::State& state)
{
    const Library library ((int) state.range (0));
    const auto besideAWaitingChange = state.range (1) != 0;
    KWProcessor processor;
    auto& other = processor.manager.presetsManager;

    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<KWPresetsManager> presets;

        if (besideAWaitingChange)
        {
            const KWPresetsLock held (KWPresetsFile::getDefaultFile(), 0);
            other.saveSessionPreset ("Waiting");
            presets = std::make_unique<KWPresetsManager> (processor.manager);
        }
        else
        {
            presets = std::make_unique<KWPresetsManager> (processor.manager);
        }

        state.ResumeTiming();

        presets->saveSessionPreset ("Saved");

        state.PauseTiming();
        for (const auto* name : { "Saved", "Waiting" })
        {
            const auto list = presets->sessionPresets.getValue();
            for (int i = (int) list.size(); --i >= 0;)
                if (list[(size_t) i].name == name)
                    presets->deleteSessionPreset (i);
        }
        presets.reset();
        state.ResumeTiming();
    }

    addFileSize (state);
}

/** An instance's start-up as far as its presets go: a presets manager built on the library, which
    reads the whole file. Its end is not timed.
*/
void PresetsManagerStartUp (benchmark::State& state)
{
    const Library library ((int) state.range (0));
    KWProcessor processor;

    for (auto _ : state)
    {
        auto presets = std::make_unique<KWPresetsManager> (processor.manager);

        state.PauseTiming();
        presets.reset();
        state.ResumeTiming();
    }

    addFileSize (state);
}
} // namespace

BENCHMARK (PresetsManagerFirstSave)->ArgsProduct ({ { 100, 1000, 4000 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (PresetsManagerSaveIntoLibrary)->Arg (100)->Arg (1000)->Arg (4000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (PresetsManagerStartUp)->Arg (100)->Arg (1000)->Arg (4000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (DamagedPresetsFileRead)->Args ({ 0, 1 << 18 })->Args ({ 0, 1 << 20 })->Args ({ 1, 1 << 18 })->Args ({ 1, 1 << 20 })->Unit (benchmark::kMillisecond);
BENCHMARK (PresetsFileSaveWithSlotBindings)->Arg (1000)->Arg (4000)->Arg (16000)->Unit (benchmark::kMillisecond);
