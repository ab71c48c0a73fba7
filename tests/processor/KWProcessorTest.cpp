/*
 * Exercises the whole processor from the host's side: bus layouts, self-description, audio blocks,
 * saving and loading state, a reset and its undo, and building and destroying it. Most of the
 * tests rest on one rule: a value written inside an audio callback is stored at once, but its
 * listeners wait for a later tick on the message thread. BlockDriver therefore runs the blocks and
 * MessagePump then turns the message loop until the expected delivery is seen. Saved state is a
 * binary block made of a four-byte marker, a length and XML text, and two tests build such blocks
 * by hand to see what the loader takes or refuses.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "core/KWDeliveryTick.h"
#include "core/KWScopedDeferNotifications.h"
#include "helpers/BlockDriver.h"
#include "helpers/KWRendererTestAccess.h"
#include "helpers/MessagePump.h"
#include "processor/KWProcessor.h"

namespace KWProcessorTests
{
// The output set decides the answer: mono and stereo pass, 5.1 and a disabled output do not. A
// stereo input next to a stereo output must not cause a refusal.
TEST (KWProcessor, AcceptsOnlyMonoOrStereoMainOutput)
{
    KWProcessor processor;

    struct Case
    {
        const char* name;
        juce::AudioChannelSet output;
        juce::AudioChannelSet input;
        bool supported;
    };

    const Case cases[] = {
        { "stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled(), true },
        { "mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled(), true },
        { "stereo with a stereo input", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { "5.1", juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::disabled(), false },
        { "disabled", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled(), false },
    };

    for (const auto& c : cases)
    {
        // Adds the row's name to a failure message, since the EXPECT below is the same line for
        // each row.
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        // A disabled set still takes its place in the layout as a bus without channels, so each
        // row has one output bus and one input bus.
        layout.inputBuses.add (c.input);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported);
    }
}

// Pins the answers a host reads before it plays anything: the processor takes and produces MIDI,
// yet is no MIDI effect, because it also has a stereo output.
TEST (KWProcessor, DescribesItselfAsAMidiInstrument)
{
    KWProcessor processor;

    EXPECT_EQ (processor.getName(), "Tonewisp");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // There is one program, so index 3 is out of range and must leave the current program at 0.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.getProgramName (0).isEmpty()) << "hosts' validators reject a nameless program";
}

TEST (KWProcessor, LeavesTheAudioSilent)
{
    KWProcessor processor;
    processor.prepareToPlay (44100.0, 256);

    // The buffer is filled with 0.5 first, so silence has to be written by processBlock. If the
    // block left the buffer as it came, the peak would read 0.5.
    juce::AudioBuffer<float> buffer (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 256);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

// Records the values a KWValue delivers to its listeners, in the order of delivery, so a test can
// tell when a change arrived as well as what it was.
struct TempoWatcher : public KWListener
{
    explicit TempoWatcher (KWValue<double, KWUndoManager>& value)
    {
        // The callback captures this, so the connection must not outlive the watcher.
        value.connect (this, [this] (double v)
                       { seen.push_back (v); });
    }

    // Disconnects while `seen` still exists: a destructor's body runs before the members are
    // destroyed.
    ~TempoWatcher() override { unbindAll(); }

    std::vector<double> seen;
};

// Separates storing from telling. After one block getValue already gives the new tempo, while the
// watcher has heard nothing until the message loop runs.
TEST (KWProcessor, ValuesWrittenInABlockReachListenersOnTheNextTick)
{
    KWProcessor processor;
    BlockDriver driver (processor, 256);
    // Differs from the 90 a new renderer starts with, so the block has a real change to deliver.
    driver.playHead.bpm = 133.0;

    auto& bpm = processor.manager.renderer.bpm;
    TempoWatcher watcher (bpm);
    driver.run (1);

    EXPECT_EQ (bpm.getValue(), 133.0);
    EXPECT_TRUE (watcher.seen.empty()) << "no listener runs inside the audio callback";
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return ! watcher.seen.empty(); }));
    // One change gives one delivery, and it carries the stored value.
    EXPECT_EQ (watcher.seen, (std::vector<double> { 133.0 }));

    // The audio callback's deferral ends with the callback: this thread delivers at once again.
    bpm.setValue (140.0, 1);
    // Nothing pumps messages between the write and this check, so it holds only if setValue called
    // the listener before it returned.
    EXPECT_EQ (watcher.seen.back(), 140.0);
}

/** Everything the processor tells the plug-in client around it. JUCE's VST3 client turns each of
    these into a call to the host (restartComponent, performEdit, beginEdit, endEdit).
*/
struct HostAnnouncements : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++count; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++count; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++count; }

    // One total for the four callbacks. The test expects zero, so it need not know which of them
    // fired.
    int count = 0;
};

// The listener is added before the load and the count is read after the deferred deliveries have
// run, so an announcement made by the load, by the block or by the tick would be counted.
TEST (KWProcessor, LoadingAStateAnnouncesNothingToTheHost)
{
    // Some hosts load a state while they hold a lock that an announcement would wait for.
    juce::MemoryBlock state;
    {
        KWProcessor source;
        auto& m = source.manager;
        // These values differ from a new instance's, spread over several groups, so that the load
        // changes something in each and sets their listeners going.
        m.renderer.bpm.setValue (111.5, 1);
        m.collapsed.setValue (true, 1);
        m.editorBounds.setValue ({ 5, 6, 900, 700 }, 1);
        m.sequencer.enabled.setValue (true, 1);
        m.sequencer.steps.setValue (48, 1);
        m.dice.root.setValue (4, 1);
        source.getStateInformation (state);
    }

    KWProcessor processor;
    BlockDriver driver (processor, 256);
    HostAnnouncements announcements;
    processor.addListener (&announcements);

    auto& bpm = processor.manager.renderer.bpm;
    TempoWatcher watcher (bpm);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    // Without proof that the state was really loaded, a count of zero would mean nothing, so the
    // test stops here if it was not.
    ASSERT_EQ (bpm.getValue(), 111.5);
    ASSERT_TRUE (processor.manager.collapsed.getValue());

    // The next block takes the host's tempo back; its listeners run on the next tick, and so do
    // those of everything else the load and the block changed.
    driver.run (1);
    // Looks at the last value seen, because the 111.5 of the load may be delivered before the 120
    // the block takes from the play head.
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return ! watcher.seen.empty() && watcher.seen.back() == 120.0; }));

    // The processor outlives `announcements`, which was declared later and so is destroyed first.
    // It must not keep a pointer to it.
    processor.removeListener (&announcements);
    EXPECT_EQ (announcements.count, 0);
}

TEST (KWProcessor, ManagerStartsWithItsDefaults)
{
    KWProcessor processor;
    auto& manager = processor.manager;

    // The manager points back to the processor that owns it.
    EXPECT_EQ (manager.processor, &processor);
    EXPECT_EQ (manager.editorBounds.getValue(), juce::Rectangle<int> (0, 0, 1024, 768));
    EXPECT_EQ (manager.keyboardStartNote.getValue(), 60);
    EXPECT_FALSE (manager.collapsed.getValue());
    EXPECT_FALSE (manager.padsClearMode.getValue());
    // The tempo until a block takes over the host's.
    EXPECT_EQ (manager.renderer.bpm.getValue(), 90.0);
    EXPECT_TRUE (manager.renderer.synthIsEnabled.getValue());
    EXPECT_TRUE (KWRendererTestAccess (manager.renderer).generatedSequenceChanged.load()) << "the first block takes both patterns";
    EXPECT_TRUE (KWRendererTestAccess (manager.renderer).userSequenceChanged.load());
}

// Three kinds of value behave differently here. Tempo and steps are reset and come back with undo,
// the clear mode is reset but not brought back, and the collapsed view and keyboard start note are
// left alone by the reset.
TEST (KWProcessor, ResetIsOneUndoStepThatKeepsTheViewSettings)
{
    KWProcessor processor;
    auto& manager = processor.manager;
    manager.renderer.bpm.setValue (128.0, 3);
    manager.sequencer.steps.setValue (12, 3);
    manager.collapsed.setValue (true, 1);
    manager.keyboardStartNote.setValue (36, 1);
    manager.padsClearMode.setValue (true, 1);

    manager.resetAll();
    EXPECT_EQ (manager.renderer.bpm.getValue(), 90.0);
    EXPECT_EQ (manager.sequencer.steps.getValue(), 32);
    EXPECT_FALSE (manager.padsClearMode.getValue());
    EXPECT_TRUE (manager.collapsed.getValue());
    EXPECT_EQ (manager.keyboardStartNote.getValue(), 36);

    // A single undo must restore both 128 and 12. If the reset were recorded as separate steps,
    // one of them would still hold its default.
    manager.undoManager.undo();
    EXPECT_EQ (manager.renderer.bpm.getValue(), 128.0);
    EXPECT_EQ (manager.sequencer.steps.getValue(), 12);
    // It was true before the reset, so false here shows that undo does not touch it.
    EXPECT_FALSE (manager.padsClearMode.getValue());
}

TEST (KWProcessor, DestroyedWithUndeliveredChordChangesCallsNoHandler)
{
    // Taken before the processor exists, because objects outside this test may be registered too.
    // The later checks compare with this number, not with zero.
    const auto registeredBefore = KWDeliveryTick::getNumRegistered();
    auto processor = std::make_unique<KWProcessor>();
    {
        // The inner block ends the driver, and the deferral below, before the processor they work
        // on is destroyed.
        BlockDriver driver (*processor, 128);
        processor->manager.renderer.sequencerChord.setValue ({ true, KWChord() }, 1);

        // A change the tick has yet to deliver, as the audio thread leaves them.
        const KWScopedDeferNotifications deferred;
        // The first write was made without a deferral. This one falls under it and changes the
        // flag from true to false, so there is something left to deliver.
        processor->manager.renderer.sequencerChord.setValue ({ false, KWChord() }, 1);
        driver.run (1);
    }
    // Shows that the processor does register objects. Otherwise the equality after the reset would
    // hold without proving anything.
    EXPECT_GT (KWDeliveryTick::getNumRegistered(), registeredBefore);

    // Every object of the processor has left the tick with it: no tick can call into it.
    processor.reset();
    EXPECT_EQ (KWDeliveryTick::getNumRegistered(), registeredBefore);
    // Gives a tick time to come after the destruction. A leftover registration would then call
    // into freed objects.
    MessagePump::run (60);
    EXPECT_EQ (KWDeliveryTick::getNumRegistered(), registeredBefore);
}

TEST (KWProcessor, StateWithAProcessingInstructionBeforeTextLoads)
{
    KWProcessor processor;
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    auto text = KWProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize())->toString();
    // Puts a processing instruction and plain text between the root's start tag and its first
    // child, a mix the loader has to step over.
    text = text.replace ("<Renderer", "<?x?>damaged<Renderer");

    juce::MemoryBlock hostile;
    hostile.append ("VC2!", 4);
    // The text has grown, so the length is worked out again. It counts UTF-8 bytes, not
    // characters, and is stored little-endian.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.getNumBytesAsUTF8());
    hostile.append (&length, 4);
    hostile.append (text.toRawUTF8(), text.getNumBytesAsUTF8());

    // The saved state holds false, so setting true first makes the load visible: an ignored block
    // would leave it true.
    processor.manager.collapsed.setValue (true, 1);
    processor.setStateInformation (hostile.getData(), (int) hostile.getSize());
    EXPECT_FALSE (processor.manager.collapsed.getValue());
}

// A damaged block must change nothing, rather than load the part that can still be read.
TEST (KWProcessor, StateCutShortIsRefusedWhole)
{
    KWProcessor source;
    source.manager.collapsed.setValue (true, 1);
    source.manager.renderer.bpm.setValue (140.0, 1);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    // The declared length stays; the block loses its end (a whole document's last tag included).
    const auto text = KWProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize())->toString (juce::XmlElement::TextFormat().singleLine());
    // Its header declares the shortened length truthfully, so a length check passes and the
    // refusal has to come from the XML. The 12 bytes taken off belong to the closing root tag.
    juce::MemoryBlock wholeButCutText;
    wholeButCutText.append ("VC2!", 4);
    const auto cutLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (text.getNumBytesAsUTF8() - 12));
    wholeButCutText.append (&cutLength, 4);
    wholeButCutText.append (text.toRawUTF8(), text.getNumBytesAsUTF8() - 12);

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };

    // The first two keep the saved header, which then declares more text than the block still
    // holds.
    const Case cases[] = {
        { "shorter than its declared length", juce::MemoryBlock (saved.getData(), saved.getSize() - 40) },
        { "a few bytes short", juce::MemoryBlock (saved.getData(), saved.getSize() - 2) },
        { "not a whole document", wholeButCutText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KWProcessor target;
        // 95 is neither the saved 140 nor the default 90, so the check below tells a refusal from
        // a load and from a fall back to defaults.
        target.manager.renderer.bpm.setValue (95.0, 1);
        target.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_FALSE (target.manager.collapsed.getValue());
        EXPECT_EQ (target.manager.renderer.bpm.getValue(), 95.0);
    }

    // The whole block still loads.
    KWProcessor target;
    target.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (target.manager.collapsed.getValue());
}

TEST (KWProcessor, BuiltOnAWorkerThreadDeliversDeferredChangesToTheModelsOwnListeners)
{
    std::unique_ptr<KWProcessor> processor;
    std::thread worker ([&processor]
                        { processor = std::make_unique<KWProcessor>(); });
    // Joining makes the finished processor visible to this thread before it is used.
    worker.join();

    // A change made on the audio thread reaches the adapter through the dice model's listener.
    {
        BlockDriver driver (*processor, 128);
        processor->manager.dice.root.setValue (7, 1);
        driver.run (1);
    }

    // The adapter holds a copy of the root that the dice model's own listener updates. Seeing 7
    // there proves the connection works although the constructor ran on another thread.
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return processor->manager.dice.adapter.root.getValue() == 7; },
                                        10000));
    // Destroy first, then pump, so that a tick still pending would meet the destroyed processor
    // here.
    processor.reset();
    MessagePump::run (30);
}

} // namespace KWProcessorTests
