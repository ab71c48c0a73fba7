/*
 * Runs the processor, the presets file and the change notifications on several threads at once,
 * and checks that no invalid MIDI comes out and no save is lost. AudioThread stands in for a
 * host's audio thread, while the test's own thread is the message thread: it edits, saves and
 * pumps messages between steps. The last test leaves the processor out and stresses bare values
 * and signals. Threads are joined before the objects they use are destroyed, and waits for
 * deferred work go through MessagePump, because this thread has to keep dispatching for that work
 * to finish.
 */
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/KWScopedDeferNotifications.h"
#include "engine/KWScaleRecognizer.h"
#include "helpers/MessagePump.h"
#include "helpers/ScopedTempHome.h"
#include "processor/KWProcessor.h"

namespace
{
constexpr int blockSize = 256;
constexpr double sampleRate = 44100.0;

// Derives a varied but repeatable chord from an index. Index 13 gives first step 13, note 56, root
// 1, scale 14, chord 14 and mode 1; the added 1 keeps scale and chord from ever being 0.
KWChord chordAt (int index)
{
    KWChord chord;
    chord.firstStep = (std::uint8_t) index;
    chord.steps = 2;
    chord.note = (std::uint8_t) (55 + index % 12);
    chord.root = (std::uint8_t) (index % 12);
    chord.scale = (std::uint8_t) (1 + index % 40);
    chord.chord = (std::uint8_t) (1 + index % 50);
    chord.mode = (KWChordMode) (index % 3);
    return chord;
}

// Chords two steps long on every second step, so they touch without overlapping: patternOf (3, 1)
// starts them at steps 1, 3 and 5.
KWChordList64 patternOf (int count, int offset)
{
    KWChordList64 list;
    for (int i = 0; i < count; ++i)
        list.push_back (chordAt (i * 2 + offset));
    return list;
}

KWChordList16 padsOf (int offset)
{
    KWChordList16 list;
    for (int i = 0; i < 16; ++i)
    {
        auto chord = chordAt (i + offset);
        // The offset varies the chords only; the first step is always the pad's own index, 0 to
        // 15.
        chord.firstStep = (std::uint8_t) i;
        list.push_back (chord);
    }
    return list;
}

/** A host transport that plays on and on. */
struct RunningPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (150.0);
        info.setTimeInSamples (time.load());
        info.setIsPlaying (true);
        return info;
    }

    // Moved on by the rendering thread after each block, so the position grows by exactly one
    // block size per processBlock call.
    std::atomic<juce::int64> time { 0 };
};

/** Renders blocks on its own thread, the way a host's audio thread does, with a note and a pad
    press now and then; counts what it produced and anything that is not valid MIDI. It renders
    at least the blocks it was given and goes on until it is joined, so that it overlaps whatever
    the test does meanwhile however fast the machine is.
*/
class AudioThread
{
public:
    AudioThread (KWProcessor& processorToRun, int blocksToRun)
        : processor (processorToRun), blocks (blocksToRun)
    {
        // The play head and the preparation must be in place before the thread starts, since its
        // first block may run at once.
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this]
                              { run(); });
    }

    ~AudioThread()
    {
        // The thread has to end first: it may still be inside processBlock, reading the play head
        // that is about to be taken away and destroyed.
        join();
        processor.setPlayHead (nullptr);
    }

    void join()
    {
        // A request only: run() still completes its given number of blocks before it leaves. The
        // joinable check lets the destructor call this again after a test has joined already.
        stopRequested = true;
        if (thread.joinable())
            thread.join();
    }

    /** True once it has rendered the blocks it was given. */
    bool finished() const noexcept { return rendered.load() >= blocks; }

    std::atomic<int> produced { 0 };
    std::atomic<int> invalid { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto pads = padsOf (0);

        for (int block = 0; block < blocks || ! stopRequested.load(); ++block)
        {
            // The same buffer carries input in and output out, so the previous block's output must
            // go before new input is added.
            midi.clear();
            // Each note is ended four blocks later on the same channel: block 8 starts note 56 on
            // channel 3, and block 12 sends all notes off to channel 3.
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1 + block % 3, 48 + block % 24, (juce::uint8) 90), block % blockSize);
            if (block % 8 == 4)
                midi.addEvent (juce::MidiMessage::allNotesOff (1 + (block - 4) % 3), 3);
            // Presses the next pad every 16 blocks and releases it eight blocks later: pad 0 at
            // block 2, released at block 10, then pad 1 at block 18.
            if (block % 16 == 2)
                processor.manager.renderer.setPadsConfiguration (pads[(size_t) (block / 16) % pads.size()]);
            if (block % 16 == 10)
                processor.manager.renderer.releasePadChord();
            // Loads a preset from the audio thread itself, while the message thread may be saving
            // presets.
            if (block % 32 == 20)
                processor.manager.presetsManager.loadSequencerPresetForPad (0);

            processor.processBlock (buffer, midi);

            for (const auto metadata : midi)
            {
                ++produced;
                // An event must lie inside the block, at 0 to 255, and have three bytes, as note
                // and controller messages do.
                if (metadata.samplePosition < 0 || metadata.samplePosition >= blockSize || metadata.numBytes != 3)
                    ++invalid;
            }

            playHead.time += blockSize;
            ++rendered;
        }
    }

    KWProcessor& processor;
    const int blocks;
    RunningPlayHead playHead;
    std::atomic<int> rendered { 0 };
    std::atomic<bool> stopRequested { false };
    std::thread thread;
};

void writeChordFile (const juce::File& file)
{
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // The fatal assertions return from the function they stand in, so this helper has to return
    // void.
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream once it has been created; until then the unique_ptr keeps it, so
    // a failed creation does not leak it.
    stream.release();

    juce::AudioBuffer<float> buffer (1, 22050);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto t = i / sampleRate;
        // Three sines at 0.2 each peak at no more than 0.6, so the sum cannot clip. The buffer's
        // 22050 samples last half a second.
        buffer.setSample (0, i, (float) (0.2 * (std::sin (2 * juce::MathConstants<double>::pi * 261.63 * t) + std::sin (2 * juce::MathConstants<double>::pi * 329.63 * t) + std::sin (2 * juce::MathConstants<double>::pi * 392.00 * t))));
    }
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

void fillModel (KWManager& manager)
{
    const auto flags = KWValue<bool, KWUndoManager>::notify;
    manager.sequencer.zadurOzazid.setValue (patternOf (8, 0), flags);
    manager.sequencer.humanChords.setValue (patternOf (6, 1), flags);
    manager.sequencer.padChords.setValue (padsOf (3), flags);
    manager.sequencer.enabled.setValue (true, flags);
    manager.sequencer.infinityEnabled.setValue (true, flags);
    manager.sequencer.lockPadsToTempo.setValue (false, flags);
}
} // namespace

TEST (KWConcurrency, MessageThreadEditsWhileTheAudioThreadRendersAndTheRecognizerWorks)
{
    ScopedTempHome home;
    const auto audioFile = home.folder().getChildFile ("chord.wav");
    writeChordFile (audioFile);

    KWProcessor processor;
    auto& manager = processor.manager;
    fillModel (manager);
    // Fills slot 0 before rendering starts, so the audio thread's loads for pad 0 have a preset to
    // find.
    manager.presetsManager.saveSequencerPreset ("slot one", 0);

    // Taken before any edit, so the restores in the loop throw the model back to its starting
    // state while blocks are being rendered.
    juce::MemoryBlock savedState;
    processor.getStateInformation (savedState);

    KWScaleRecognizer recognizer;
    int analyses = 0;

    {
        // This scope ends the audio thread before the final wait for the recognizer and well
        // before the processor is destroyed.
        AudioThread audio (processor, 1500);
        const auto both = KWValue<bool, KWUndoManager>::notify | KWValue<bool, KWUndoManager>::undoable;

        // Enough rounds to reach every edit below, and on until the audio thread has done its share.
        constexpr int minimumRounds = 40;
        for (int round = 0; round < minimumRounds || ! audio.finished(); ++round)
        {
            // The ranges keep the model changing shape: 16 to 63 steps, 1 to 10 chords in the
            // pattern and octaves from -2 to 2.
            manager.sequencer.steps.setValue (16 + round % 48, both);
            manager.sequencer.activeRange.setValue (juce::Range<int> (0, 15), both);
            manager.sequencer.humanChords.setValue (patternOf (1 + round % 10, round % 3), both);
            manager.sequencer.padChords.setValue (padsOf (round % 5), both);
            manager.sequencer.globalOctave.setValue (round % 5 - 2, both);
            // The play head reports 150 while this writes 80 to 139, so both threads keep changing
            // the same tempo value.
            manager.renderer.bpm.setValue (80.0 + round % 60, both);

            // The different periods make the rarer operations meet in changing combinations; all
            // of them coincide in round 0.
            if (round % 3 == 0)
                manager.undoManager.undo();
            if (round % 7 == 0)
                manager.sequencer.shiftPatternsRight();
            if (round % 11 == 0)
                processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
            if (round % 13 == 0)
                manager.presetsManager.saveSequencerPreset ("round " + juce::String (round), round % 16);
            if (round % 17 == 0)
                manager.presetsManager.savePadsPreset ("pads " + juce::String (round));
            if (round % 5 == 0)
                manager.renderer.requestAllNotesOff();

            // One analysis at a time, with the next started as soon as a round finds the
            // recognizer idle, so its worker overlaps the edits throughout.
            if (! recognizer.busy.getValue())
            {
                recognizer.start (audioFile.getFullPathName());
                ++analyses;
            }

            // The bytes are thrown away; what matters is that the whole state is read while the
            // audio thread renders.
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            MessagePump::run (2);
        }

        audio.join();
        // Without this check a silent run would pass, as no events also means no invalid ones.
        EXPECT_GT (audio.produced.load(), 0);
        EXPECT_EQ (audio.invalid.load(), 0);
    }

    // The last analysis may still be reading the file, so it must finish before the recognizer and
    // the temporary home go.
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return ! recognizer.busy.getValue(); },
                                        20000));
    EXPECT_GT (analyses, 0);
}

TEST (KWConcurrency, SeveralInstancesRenderAndSaveToTheSharedPresetsFileAtOnce)
{
    ScopedTempHome home;
    constexpr int numInstances = 3;
    constexpr int savesPerInstance = 4;

    std::vector<std::unique_ptr<KWProcessor>> processors;
    std::vector<std::unique_ptr<AudioThread>> audio;
    for (int i = 0; i < numInstances; ++i)
    {
        processors.push_back (std::make_unique<KWProcessor>());
        fillModel (processors.back()->manager);
    }
    // A separate loop, so that no instance renders until all of them have been built and filled.
    for (auto& processor : processors)
        audio.push_back (std::make_unique<AudioThread> (*processor, 600));

    // Other processes' instances: threads writing the same file through their own objects.
    std::vector<std::thread> writers;
    std::mutex failedLock;
    juce::StringArray failedWrites;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back ([w, &failedLock, &failedWrites]
                              {
            KWPresetsFile file;
            for (int i = 0; i < savesPerInstance; ++i)
            {
                KWRhythmicPreset rhythm;
                rhythm.name = "writer " + juce::String (w) + " " + juce::String (i);
                rhythm.stepsCount = 16;
                rhythm.steps = { { 0, 0 }, { (std::uint8_t) (4 + i), 2 } };
                // As an instance would, a write that found the lock busy is tried again.
                KWPresetsFile::Outcome outcome;
                // Only a busy lock is tried again, up to 100 times; success or any other error
                // ends the loop at once.
                for (int tries = 0; tries < 100 && (outcome = file.update (KWPresetsChanges::addRhythm (rhythm))).status.code == KWPresetsStatus::Code::lockBusy; ++tries)
                {
                }
                if (! outcome.written())
                {
                    // Both writers may fail at the same moment, and a StringArray does not guard
                    // itself against concurrent changes.
                    const std::lock_guard<std::mutex> lock (failedLock);
                    failedWrites.add (outcome.error);
                }
            } });

    for (int i = 0; i < savesPerInstance; ++i)
        for (int p = 0; p < numInstances; ++p)
        {
            // Every save has its own name, from "instance 0 0" to "instance 2 3", so none can
            // stand in for another in the count below.
            processors[(size_t) p]->manager.presetsManager.saveSessionPreset ("instance " + juce::String (p) + " " + juce::String (i));
            MessagePump::run (1);
        }

    // Once the writers are joined, failedWrites can be read without its lock.
    for (auto& writer : writers)
        writer.join();
    for (auto& thread : audio)
        thread->join();

    EXPECT_TRUE (failedWrites.isEmpty()) << failedWrites.joinIntoString ("\n");

    for (auto& thread : audio)
        EXPECT_EQ (thread->invalid.load(), 0);

    // A save that found the lock held by a writer waits in its journal for the instance's next
    // try (or another writer's merge): the file holds every save once no instance has one left.
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        {
        for (const auto& processor : processors)
            if (processor->manager.presetsManager.holdsUnwrittenChanges())
                return false;
        return true; },
                                        20000));

    // A new object reads the file itself, not what an instance holds in memory. It must contain 3
    // * 4 = 12 sessions and 2 * 4 = 8 rhythms; an overwritten update would leave fewer.
    const auto contents = KWPresetsFile().read();
    EXPECT_EQ (contents.sessions.size(), (size_t) (numInstances * savesPerInstance));
    EXPECT_EQ (contents.rhythms.size(), (size_t) (2 * savesPerInstance));

    // The audio threads go first, because their destructors still call setPlayHead on the
    // processors.
    audio.clear();
    processors.clear();
}

TEST (KWConcurrency, WorkersBuildMarkAndDestroyValuesWhileTheTickDelivers)
{
    // A value the audio thread keeps marking, so that every tick walks the registrations while
    // workers add, mark and remove their own.
    KWValue<int> position;
    KWListener listener;
    std::atomic<int> deliveries { 0 };
    position.connect (&listener, [&] (int)
                      { ++deliveries; });

    std::atomic<bool> stop { false };
    std::thread audio ([&]
                       {
        KWScopedDeferNotifications defer;
        for (int i = 0; ! stop; ++i)
        {
            position.setValue (i, KWValue<int>::notify);
            std::this_thread::yield();
        } });

    std::atomic<int> workersDone { 0 };
    std::vector<std::thread> workers;

    for (int w = 0; w < 3; ++w)
        workers.emplace_back ([&]
                              {
            KWScopedDeferNotifications defer;

            for (int round = 0; round < 400; ++round)
            {
                // The values and the signal die at the end of every round, often with a mark still
                // waiting for the tick; their removal then races with its walk.
                std::vector<std::unique_ptr<KWValue<int>>> values;
                KWSignal signal;

                for (int i = 0; i < 8; ++i)
                {
                    values.push_back (std::make_unique<KWValue<int>>());
                    values.back()->setValue (round + 1, KWValue<int>::notify);
                }

                signal.emit();

                // Now and then stay until a tick has walked past these marked values.
                if (round % 50 == 0)
                {
                    // A rise in the count proves that a tick has run. Watching stop as well lets a
                    // worker leave when the test gives up waiting, so the joins below cannot hang.
                    const int seen = deliveries;
                    while (deliveries == seen && ! stop)
                        std::this_thread::yield();
                }
            }

            ++workersDone; });

    // Pumps instead of joining straight away: deliveries happen on this thread, and the workers
    // wait for them in every 50th round.
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return workersDone == 3; },
                                        120000));
    stop = true;
    audio.join();

    for (auto& worker : workers)
        worker.join();

    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return deliveries > 0; }));
    // The callback refers to deliveries, which is destroyed before the listener and the value, so
    // it is disconnected while the counter still exists.
    listener.unbindAll();
}
