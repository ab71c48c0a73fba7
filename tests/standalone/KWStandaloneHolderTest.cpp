/*
 * Tests the standalone program's holder as a whole: the processor, its editor, the play head, MIDI
 * input and the state file. Except in the test for a machine without an audio device, a fake
 * device is announced to the holder and the tests call the audio callback themselves, so blocks
 * run only when a test asks for them. Each test has a temporary home folder, and a state file to
 * be loaded has to be written there before the holder is made. The later tests damage, block or
 * cut short that file and check what is loaded, replaced or kept aside.
 */
#include <gtest/gtest.h>

#include "core/KWAtomicFile.h"
#include "core/KWFileBackup.h"
#include "editor/KWEditor.h"
#include "helpers/ChildProcess.h"
#include "helpers/HostileXml.h"
#include "helpers/KWRendererTestAccess.h"
#include "helpers/ScopedDeadline.h"
#include "helpers/ScopedTempHome.h"
#include "processor/KWProcessor.h"
#include "standalone/KWStandaloneHolder.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace KWStandaloneHolderTests
{
using KWWriteFlags::notifyAndUndo;
using KWWriteFlags::notifyOnly;

// This is 10 ms at 44100 Hz. 88200 samples are exactly 200 blocks, so the tempo test can stop on
// that very sample.
constexpr int blockSize = 441;

/** A device that only describes itself: the tests run its callbacks by hand. */
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice()
        : juce::AudioIODevice ("Fake", "Fake") {}

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    // Ignores the callback, so no driver thread runs the holder's blocks while a test looks at its
    // state.
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return 44100.0; }
    int getCurrentBitDepth() override { return 32; }
    // Bits 0 and 1 are set, one for each of the two outputs named above; the 0 below means no
    // inputs.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

/** One holder on the fake device, in a HOME of its own. The holder marks the process as the
    standalone program, as the real program does; the mark is put back afterwards so the other
    suites still see a plug-in.
*/
class KWStandaloneHolderTest : public ::testing::Test
{
protected:
    // By now the holder, a local of the test body, is gone and cannot set the mark again. The
    // value is static and would otherwise carry over to later tests in this process.
    ~KWStandaloneHolderTest() override
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousWrapperType;
    }

    // Calls audioDeviceAboutToStart by hand, since the fake device starts nothing. The device
    // belongs to the fixture and so outlives the holder a test keeps as a local. A state file or a
    // read override meant for the start must be in place before this call.
    std::unique_ptr<KWStandaloneHolder> makeStartedHolder()
    {
        auto holder = std::make_unique<KWStandaloneHolder> (false);
        holder->audioDeviceAboutToStart (&device);
        return holder;
    }

    /** Runs device blocks of garbage-filled outputs; returns the peak of the last block. */
    static float runBlocks (KWStandaloneHolder& holder, int numBlocks)
    {
        float peak = 0.0f;

        for (int b = 0; b < numBlocks; ++b)
        {
            // The 0.75 is there to be overwritten: a holder that left its outputs alone would give
            // a peak of 0.75 instead of 0. New buffers in each round keep one block's output from
            // reaching the next.
            std::vector<float> left (blockSize, 0.75f), right (blockSize, 0.75f);
            float* outputs[] = { left.data(), right.data() };
            holder.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, blockSize, {});

            // Reset in each round, so sound in an earlier block does not show in the result. With
            // numBlocks 0 the result is 0 without any callback.
            peak = 0.0f;
            for (int i = 0; i < blockSize; ++i)
                peak = juce::jmax (peak, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]));
        }

        return peak;
    }

    static juce::int64 samplePosition (const KWStandaloneHolder& holder)
    {
        return holder.playhead.position.timeInSamples.load();
    }

    ScopedTempHome home;
    FakeDevice device;
    // Read when the fixture is built, before the test body makes a holder that changes it.
    const juce::AudioProcessor::WrapperType previousWrapperType = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
};

TEST_F (KWStandaloneHolderTest, HostsTheProcessorAsTheStandaloneProgramWithItsOwnPlayhead)
{
    auto holder = makeStartedHolder();

    ASSERT_NE (holder->processor, nullptr);
    EXPECT_EQ (holder->processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (juce::PluginHostType::getPluginLoadedAs(), juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (holder->processor->getPlayHead(), &holder->playhead);
    EXPECT_EQ (holder->player.getCurrentProcessor(), holder->processor.get());
    EXPECT_NE (holder->editor, nullptr);
    EXPECT_EQ (holder->processor->getActiveEditor(), holder->editor.get());
    // The tempo with no state file present. The test with damaged files looks for the same 90 to
    // see that nothing was loaded from them.
    EXPECT_EQ (holder->playhead.position.bpm.load(), 90.0);
    EXPECT_FALSE (holder->playhead.position.isPlaying.load());
    EXPECT_EQ (holder->stateFile, home.appDataFolder().getChildFile ("Kestrelwave/Tonewisp/state.xml"));
}

TEST_F (KWStandaloneHolderTest, RegistersItsServicesOnTheModelRootBeforeTheEditorIsBuilt)
{
    auto holder = makeStartedHolder();
    auto* services = holder->processor->manager.getStandaloneServices();
    // ASSERT rather than EXPECT, because the services pointer is dereferenced below.
    ASSERT_EQ (services, holder.get());

    // The keyboard strip, built with the editor, found the transport and connected "Play".
    EXPECT_TRUE (static_cast<bool> (holder->playhead.playStateCallback));
    // Compares addresses: the service has to hand out the play head's own callback, since a
    // function assigned to a copy would not be called by the play head.
    EXPECT_EQ (&services->playStateCallback(), &holder->playhead.playStateCallback);

    holder->playhead.setTempo (120.0);
    services->setTransportPlaying (true);
    EXPECT_TRUE (holder->playhead.position.isPlaying.load());
    // At 120 bpm these 44100 samples are one second, or two beats. Two beats at 60 bpm take two
    // seconds, so the tempo move below has to give 88200.
    holder->playhead.advance (44100);

    services->moveTransportTempo (60.0);
    EXPECT_EQ (holder->playhead.position.bpm.load(), 60.0);
    EXPECT_EQ (samplePosition (*holder), 88200);

    // A tempo beyond the transport's range changes nothing.
    services->moveTransportTempo (1000.0);
    EXPECT_EQ (holder->playhead.position.bpm.load(), 60.0);
    EXPECT_EQ (samplePosition (*holder), 88200);

    services->setTransportPlaying (false);
    EXPECT_FALSE (holder->playhead.position.isPlaying.load());
}

TEST_F (KWStandaloneHolderTest, DeviceBlocksAdvanceThePlayheadAndPlayOrStopRestartsIt)
{
    auto holder = makeStartedHolder();

    EXPECT_EQ (runBlocks (*holder, 10), 0.0f) << "the processor's block replaces the device's outputs";
    EXPECT_EQ (samplePosition (*holder), 10 * blockSize) << "a stopped transport keeps counting";

    // Both directions restart the count: starting clears the 4410 samples counted while stopped,
    // and stopping clears the 1764 of the four blocks played.
    holder->playhead.setPlaying (true);
    EXPECT_EQ (samplePosition (*holder), 0);

    runBlocks (*holder, 4);
    EXPECT_EQ (samplePosition (*holder), 4 * blockSize);

    holder->playhead.setPlaying (false);
    EXPECT_EQ (samplePosition (*holder), 0);
}

TEST_F (KWStandaloneHolderTest, TempoChangeFrom120To60AtSample88200MovesTo176400)
{
    auto holder = makeStartedHolder();
    holder->playhead.setTempo (120.0);
    holder->playhead.setPlaying (true);

    // 200 blocks are two seconds at 120 bpm, or four beats. At 60 bpm four beats take four
    // seconds, 176400 samples: the position is scaled by the old tempo over the new one.
    runBlocks (*holder, 88200 / blockSize);
    ASSERT_EQ (samplePosition (*holder), 88200);

    holder->playhead.setTempo (60.0);
    EXPECT_EQ (samplePosition (*holder), 176400);
}

TEST_F (KWStandaloneHolderTest, MidiInputThroughTheCollectorIsHandedToTheProcessorsBlock)
{
    auto holder = makeStartedHolder();
    auto& collector = holder->player.getMidiMessageCollector();

    // The path a MIDI input's driver thread takes into the player.
    collector.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, 1.0f).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
    runBlocks (*holder, 1);

    // Draining the collector once more tells whether the block took the note: if not, it would
    // still be here. The test sees that the note was taken, not what the processor made of it.
    juce::MidiBuffer left;
    collector.removeNextBlockOfMessages (left, blockSize);
    EXPECT_TRUE (left.isEmpty()) << "the block that ran took the note for the processor";
    EXPECT_EQ (holder->player.getCurrentProcessor(), holder->processor.get());
}

TEST_F (KWStandaloneHolderTest, StopAndRestartOfTheDeviceKeepsRunning)
{
    auto holder = makeStartedHolder();
    runBlocks (*holder, 2);

    holder->audioDeviceStopped();
    // Stopping empties this buffer, so the holder is told about the device again before more
    // blocks run.
    EXPECT_EQ (holder->silentInputs.getNumSamples(), 0);

    holder->audioDeviceAboutToStart (&device);
    EXPECT_EQ (runBlocks (*holder, 2), 0.0f);
    // Two blocks before the stop and two after it: restarting the device does not restart the play
    // head.
    EXPECT_EQ (samplePosition (*holder), 4 * blockSize);
}

TEST_F (KWStandaloneHolderTest, SavedStateFileHasTheRootAndMidiInputsAndLoadsBack)
{
    // Taken from the first holder and compared after that one is gone, so the second holder can
    // have these values only from the file.
    juce::MemoryBlock savedProcessorState;
    {
        auto holder = makeStartedHolder();
        holder->processor->manager.renderer.bpm.setValue (133.0, KWValue<double>::notify);
        holder->processor->manager.sequencer.steps.setValue (12, KWValue<int>::notify);
        holder->saveState();
        holder->processor->getStateInformation (savedProcessorState);
    }

    const auto file = home.appDataFolder().getChildFile ("Kestrelwave/Tonewisp/state.xml");
    ASSERT_TRUE (file.existsAsFile());

    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KestrelwaveTonewisp_StandaloneState");
    // Midi has to be the first child. The model's elements below are looked up by name, so their
    // order is free.
    ASSERT_NE (xml->getFirstChildElement(), nullptr);
    EXPECT_EQ (xml->getFirstChildElement()->getTagName(), "Midi");
    EXPECT_NE (xml->getFirstChildElement()->getChildByName ("Inputs"), nullptr);
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n")) << "JUCE's default text format";

    EXPECT_NE (xml->getChildByName ("Renderer"), nullptr);
    EXPECT_NE (xml->getChildByName ("MidiManager"), nullptr);

    auto reloaded = makeStartedHolder();
    juce::MemoryBlock reloadedProcessorState;
    reloaded->processor->getStateInformation (reloadedProcessorState);
    EXPECT_EQ (reloadedProcessorState.toBase64Encoding(), savedProcessorState.toBase64Encoding());
    EXPECT_EQ (reloaded->processor->manager.sequencer.steps.getValue(), 12);

    // The saved tempo survives the first blocks, which take the tempo from the play head.
    EXPECT_EQ (reloaded->playhead.position.bpm.load(), 133.0);
    runBlocks (*reloaded, 2);
    EXPECT_EQ (reloaded->processor->manager.renderer.bpm.getValue(), 133.0);
}

/** The user's tempo edit as the header slider and the tempo dialog make it: the transport
    first, then the value with its undo step.
*/
void editTempo (KWStandaloneHolder& holder, double bpm)
{
    // The transport goes first because the blocks take their tempo from the play head: in the
    // other order, a block between the two lines would still find the old tempo there and could
    // write it over the new value.
    holder.playhead.setTempo (bpm);
    holder.processor->manager.renderer.bpm.setValue (bpm, notifyAndUndo);
}

/** The model's whole body as saved now, with its tempo rewritten to 120. */
std::shared_ptr<juce::XmlElement> bodyAt120 (KWStandaloneHolder& holder, const juce::String& tag)
{
    // Built from the holder's present state, so only the tempo differs when it is loaded. The
    // caller gives the tag, as a session preset and a processor state have different roots. The
    // saved body must have a Renderer child, since the lookup below is used without a null check.
    auto body = std::make_shared<juce::XmlElement> (tag);
    holder.processor->manager.saveState (*body);
    body->getChildByName ("Renderer")->setAttribute ("bpm", 120.0);
    return body;
}

TEST_F (KWStandaloneHolderTest, EveryTempoThatReachesTheModelMovesThePlayhead)
{
    struct Arrival
    {
        const char* name;
        // Has to leave the model at 120 in the holder it is given, whose tempo is 100 and whose
        // last undo step is the edit from 120 to 100.
        std::function<void (KWStandaloneHolder&)> bring120;
    };

    const std::vector<Arrival> arrivals {
        { "a session preset loaded", [] (KWStandaloneHolder& holder)
          {
              auto& presets = holder.processor->manager.presetsManager;
              presets.sessionPresets.setValue ({ KWSessionPreset { "At 120", bodyAt120 (holder, "SessionPreset") } }, notifyOnly);
              presets.loadSessionPreset (0);
          } },
        { "a state loaded", [] (KWStandaloneHolder& holder)
          {
              juce::MemoryBlock state;
              juce::AudioProcessor::copyXmlToBinary (*bodyAt120 (holder, "KestrelwaveChords_state"), state);
              holder.processor->setStateInformation (state.getData(), (int) state.getSize());
          } },
        { "the undo of a tempo edit", [] (KWStandaloneHolder& holder)
          {
              // 100 was set over 120 by the user; undo brings 120 back.
              holder.processor->manager.undoManager.undo();
          } },
    };

    for (const auto& arrival : arrivals)
    {
        SCOPED_TRACE (arrival.name);
        auto holder = makeStartedHolder();
        auto& bpm = holder->processor->manager.renderer.bpm;

        // Two edits with an undo step each: undoing the second leads back to 120, the tempo that
        // the other two ways bring as well.
        editTempo (*holder, 120.0);
        editTempo (*holder, 100.0);
        holder->playhead.setPlaying (true);
        // 100 blocks are 44100 samples, as setPlaying restarted the count. 44100 * 100 / 120 gives
        // 36750, the position expected after the change.
        runBlocks (*holder, 100);

        const auto samplesAt100 = samplePosition (*holder);
        ASSERT_EQ (bpm.getValue(), 100.0);
        ASSERT_EQ (holder->playhead.position.bpm.load(), 100.0);

        arrival.bring120 (*holder);
        ASSERT_EQ (bpm.getValue(), 120.0);

        // The transport stays on its beat at the new tempo.
        EXPECT_EQ (holder->playhead.position.bpm.load(), 120.0);
        EXPECT_EQ (samplePosition (*holder), (juce::int64) std::floor ((double) samplesAt100 * 100.0 / 120.0));

        // Blocks take the tempo from the play head into the model, so a play head left at 100
        // would put 100 back here.
        runBlocks (*holder, 3);
        EXPECT_EQ (bpm.getValue(), 120.0) << "the next blocks keep the tempo that arrived";
        EXPECT_EQ (KWRendererTestAccess (holder->processor->manager.renderer).hostBpm, 120.0) << "and play at it";
    }
}

TEST_F (KWStandaloneHolderTest, DamagedOrMisplacedStateFilesLeaveTheDefaultsAndAreReplacedOnSave)
{
    const auto file = home.appDataFolder().getChildFile ("Kestrelwave/Tonewisp/state.xml");

    const auto backup = file.getSiblingFile ("state.xml.bak");

    // keptAside tells whether a .bak copy must exist after the save. It is false for the empty
    // file, which has no content to keep, and for the well-formed file with another root. It is
    // true for the files that are refused as XML.
    struct Case
    {
        const char* name;
        std::function<void()> make;
        bool keptAside;
    };

    const juce::String root ("KestrelwaveTonewisp_StandaloneState");
    // Kept as raw bytes and written with replaceWithData, since going through a string could
    // change the invalid sequences. The - 1 where it is used leaves out the literal's closing
    // zero.
    static constexpr char invalidUtf8[] = "<KestrelwaveTonewisp_StandaloneState><Renderer bpm=\"\xff\xff\xff\xff\"/>"
                                          "<Sequencer steps=\"\xf7\xf7\xf7\xf7\xf7\xf7\xf7\xf7\"/><?pi?>text</Kestr\xf7";

    const Case cases[] = {
        { "not XML", [&]
          { file.replaceWithText ("\x01\x02 not xml <<<"); },
          true },
        { "empty", [&]
          { file.replaceWithText ({}); },
          false },
        { "truncated", [&]
          { file.replaceWithText ("<KestrelwaveTonewisp_StandaloneState><Midi><Inputs><I>Key"); },
          true },
        // Its closing tag is cut before its '>': JUCE's parser took it as closed, the bounds
        // check refuses it as cut short.
        { "invalid UTF-8, a processing instruction before text, cut short", [&]
          { file.replaceWithData (invalidUtf8, sizeof (invalidUtf8) - 1); },
          true },
        { "another root with unknown inputs",
          [&]
          { file.replaceWithText ("<Other><Midi><Inputs><I>No Such Keyboard</I><Foo/></Inputs></Midi><Renderer/></Other>"); },
          false },
        // JUCE's parser recursed once per level until the program crashed, at every start.
        { "nested 50,000 deep", [&]
          { file.replaceWithText ("<" + root + "><Renderer bpm=\"133\"/>" + HostileXml::nestedElements (50000) + "</" + root + ">"); },
          true },
        // JUCE's parser grew the program to gigabytes within seconds, at every start.
        { "a DTD entity ladder", [&]
          { file.replaceWithText (HostileXml::entityLadder (root) + "<" + root + "><Renderer bpm=\"&e1;\"/></" + root + ">"); },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The round before left a saved state and perhaps a .bak here. Both are deleted, so a
        // backup found below belongs to this case.
        file.getParentDirectory().createDirectory();
        file.deleteRecursively();
        backup.deleteFile();
        c.make();

        // Read before the holder starts, because the save replaces the file and the backup must
        // match these bytes exactly.
        juce::MemoryBlock damaged;
        file.loadFileAsData (damaged);

        std::unique_ptr<KWStandaloneHolder> holder;
        {
            // Covers only the start, where the file is parsed, so a start that hangs on the deeply
            // nested file or the entity ladder is caught. The save below is outside the limit.
            const ScopedDeadline deadline ("Starting with the state file", 30);
            holder = makeStartedHolder();
        }
        EXPECT_NE (holder->editor, nullptr);
        // The deeply nested file has a bpm of 133 in front of its nesting, so finding 90 also
        // shows that a refused file is not loaded in part.
        EXPECT_EQ (holder->playhead.position.bpm.load(), 90.0);
        EXPECT_FALSE (holder->isMidiInputEnabled ("No Such Keyboard"));

        holder->saveState();
        ASSERT_TRUE (file.existsAsFile());
        const auto xml = juce::XmlDocument::parse (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "KestrelwaveTonewisp_StandaloneState");

        juce::MemoryBlock kept;
        EXPECT_EQ (backup.existsAsFile(), c.keptAside);
        if (c.keptAside)
        {
            EXPECT_TRUE (backup.loadFileAsData (kept) && kept == damaged) << "the damaged file is kept as it was";
        }
    }
}

// The checks that refuse the nested file and the entity ladder must let these through. The bpm is
// 1 followed by the digit 3 as a decimal and as a hexadecimal character number (51 and 0x33), so
// it reads as 133. A hundred levels are far below the 50,000 refused above.
TEST_F (KWStandaloneHolderTest, StateFilesWithPlainEntitiesOrAHundredLevelsLoad)
{
    const auto file = home.appDataFolder().getChildFile ("Kestrelwave/Tonewisp/state.xml");
    const juce::String root ("KestrelwaveTonewisp_StandaloneState");

    const struct
    {
        const char* name;
        juce::String text;
    } cases[] = {
        { "character numbers and the five named entities",
          "<" + root + " note=\"Keys &amp; Pads &lt;1&gt; &quot;a&quot; &apos;b&apos;\"><Renderer bpm=\"1&#51;&#x33;\"/></" + root + ">" },
        { "a hundred levels inside", "<" + root + "><Renderer bpm=\"133\"/>" + HostileXml::nestedElements (100) + "</" + root + ">" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (c.text));

        auto holder = makeStartedHolder();
        EXPECT_EQ (holder->processor->manager.renderer.bpm.getValue(), 133.0);
        EXPECT_EQ (holder->playhead.position.bpm.load(), 133.0);

        EXPECT_TRUE (holder->saveState());
        EXPECT_TRUE (KWFileBackup::findBackups (file).isEmpty()) << "a file that loads is not kept aside";
    }
}

TEST_F (KWStandaloneHolderTest, ADamagedStateFileIsKeptAsideOnceAndNeverOverAnEarlierCopy)
{
    const auto file = home.appDataFolder().getChildFile ("Kestrelwave/Tonewisp/state.xml");
    const auto backup = file.getSiblingFile ("state.xml.bak");
    file.getParentDirectory().createDirectory();
    backup.replaceWithText ("an earlier copy");
    file.replaceWithText ("<a><b>cut off");

    // The .bak name is already taken, so the copy of the damaged file needs another one. The first
    // save puts a good file in place of the damaged one, which leaves the second save nothing to
    // keep aside.
    auto holder = makeStartedHolder();
    holder->saveState();
    holder->saveState();

    EXPECT_EQ (backup.loadFileAsString(), "an earlier copy");
    const auto copies = file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "state*.bak");
    ASSERT_EQ (copies.size(), 2) << "one new copy beside the earlier one, none for the second save";
    // The name of the new copy is not assumed, only that it matches state*.bak and differs from
    // the earlier one.
    for (const auto& copy : copies)
    {
        if (copy != backup)
        {
            EXPECT_EQ (copy.loadFileAsString(), "<a><b>cut off");
        }
    }
}

// A folder has the state file's name, so it can be neither read nor replaced as a file. The holder
// still has to start, and the save has to report the reason and leave the folder where it is.
TEST_F (KWStandaloneHolderTest, AFolderInPlaceOfTheStateFileFailsTheSaveWithItsContentsUntouched)
{
    const auto file = home.appDataFolder().getChildFile ("Kestrelwave/Tonewisp/state.xml");
    ASSERT_TRUE (file.createDirectory());
    ASSERT_TRUE (file.getChildFile ("inner").replaceWithText ("kept by the user"));

    auto holder = makeStartedHolder();
    const auto result = holder->saveState();
    EXPECT_FALSE (result);
    EXPECT_TRUE (result.error.contains ("folder"));
    EXPECT_EQ (file.getChildFile ("inner").loadFileAsString(), "kept by the user");
}

TEST_F (KWStandaloneHolderTest, AStateFileThatCannotBeReadIsNeverReplaced)
{
    const auto file = home.appDataFolder().getChildFile ("Kestrelwave/Tonewisp/state.xml");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("<KestrelwaveTonewisp_StandaloneState><Renderer bpm=\"133\"/></KestrelwaveTonewisp_StandaloneState>"));
    const auto before = file.loadFileAsString();

    // Set before the holder is made, so that the start and the first save both find the file
    // unreadable. The override is not tied to one holder and is cleared before the checks: a test
    // that ended in between would leave it on for those that follow.
    KWAtomicFile::setReadOverrideForTesting ([] (const juce::File&, juce::MemoryBlock&)
                                             { return KWAtomicFile::ReadStatus::unreadable; });
    auto holder = makeStartedHolder();
    const auto result = holder->saveState();
    KWAtomicFile::setReadOverrideForTesting (nullptr);

    EXPECT_FALSE (result);
    EXPECT_EQ (file.loadFileAsString(), before);

    // Once it reads again, it is kept aside before this session's state replaces it.
    EXPECT_TRUE (holder->saveState());
    // Exactly one, so the failed save made no copy of its own. ASSERT is needed because the next
    // line takes element 0.
    ASSERT_EQ (KWFileBackup::findBackups (file).size(), 1);
    EXPECT_EQ (KWFileBackup::findBackups (file)[0].loadFileAsString(), before);
}

TEST_F (KWStandaloneHolderTest, AShortWriteOfTheStateFileFailsAndKeepsTheOldFile)
{
    const auto file = home.appDataFolder().getChildFile ("Kestrelwave/Tonewisp/state.xml");
    auto holder = makeStartedHolder();
    ASSERT_TRUE (holder->saveState());
    const auto before = file.loadFileAsString();
    // Makes the new state differ from the one on disk; otherwise an unchanged file would not show
    // that the old one was kept.
    holder->processor->manager.renderer.bpm.setValue (133.0, 1);

    // Runs in a child process so that the size limit does not hold for the rest of the suite. Half
    // the old file's length is too little for the new state, so the write stops partway. The codes
    // are 0 for a failure with an error text, 1 for a save that claimed success and 2 for a
    // failure without a text.
    const auto code = ChildProcess::run ([&]
                                         {
        ChildProcess::limitFileSize ((long) before.getNumBytesAsUTF8() / 2);
        const auto result = holder->saveState();
        return result ? 1 : (result.error.isNotEmpty() ? 0 : 2); });

    EXPECT_EQ (code, 0);
    EXPECT_EQ (file.loadFileAsString(), before);
    // Only the state file itself may be there: neither a half-written temporary file nor a backup.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST_F (KWStandaloneHolderTest, UnknownMidiInputsStayDisabled)
{
    auto holder = makeStartedHolder();
    // The request for an id that no device has must not be remembered as enabled.
    holder->setMidiInputEnabled ("no-such-device", true);
    EXPECT_FALSE (holder->isMidiInputEnabled ("no-such-device"));
    EXPECT_FALSE (holder->isMidiInputEnabled ({}));
}

TEST_F (KWStandaloneHolderTest, RunsWithoutAnAudioDevice)
{
    // Built without the false that makeStartedHolder passes, and not given the fake device, so
    // what the holder finds depends on the machine. Where there is a real device, the skip below
    // ends the test.
    auto holder = std::make_unique<KWStandaloneHolder>();

    if (holder->deviceManager.getCurrentAudioDevice() != nullptr)
        GTEST_SKIP() << "this machine has an audio device";

    EXPECT_NE (holder->editor, nullptr);
    EXPECT_EQ (holder->processor->getPlayHead(), &holder->playhead);

    holder->saveState();
    EXPECT_TRUE (holder->stateFile.existsAsFile());
}

TEST_F (KWStandaloneHolderTest, PlayAndStopNeverWaitForTheBlockThatIsRunning)
{
    auto holder = makeStartedHolder();
    bool callbackRan = false;
    // Takes the place of the callback the keyboard strip connected, so that one is not run on the
    // other thread below.
    holder->playhead.playStateCallback = [&] (bool)
    { callbackRan = true; };

    // A long block holds the player's lock; the transport changes without waiting for it.
    auto& lock = holder->processor->getCallbackLock();
    // Held by this thread while setPlaying runs on another. The owner of this lock can enter it
    // again, so a call made from here would succeed even if setPlaying took the lock, and would
    // prove nothing.
    const juce::ScopedLock blockRunning (lock);
    auto play = std::async (std::launch::async, [&]
                            { holder->playhead.setPlaying (true); });
    ASSERT_EQ (play.wait_for (std::chrono::seconds (20)), std::future_status::ready);
    // Read only after the future is ready, so the plain bool written on the other thread can be
    // read here without a race.
    EXPECT_TRUE (holder->playhead.position.isPlaying.load());
    EXPECT_TRUE (callbackRan);
}

} // namespace KWStandaloneHolderTests
