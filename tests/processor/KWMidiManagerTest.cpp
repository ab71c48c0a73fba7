/*
 * Tests how the MIDI manager maps controllers to actions, sends blocks to the outputs that are
 * switched on, and saves and loads both. The tests build a Fixture, whose fake devices log the
 * messages an output receives, and read that log or the manager's getters; the last one instead
 * sends through the real queued output, to check releases while notes are still waiting. A
 * CountingListener shows how often, and on which thread, changes are announced. Several output
 * tests share one rule: an output that changes channel or closes must first release the notes on
 * its old channel.
 */
#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <thread>

#include "helpers/FakeMidiDevices.h"
#include "helpers/MessagePump.h"
#include "processor/KWMidiManager.h"
#include "processor/KWQueuedMidiOutput.h"

namespace KWMidiManagerTests
{
struct Fixture
{
    explicit Fixture (int numOutputs = 3)
    {
        auto owned = std::make_unique<FakeMidiDevices>();
        // Kept as a plain pointer because the manager takes ownership below; it is valid only as
        // long as the manager lives.
        devices = owned.get();

        for (int i = 0; i < numOutputs; ++i)
            devices->outputs.add ({ "Out " + juce::String (i), "id" + juce::String (i) });

        devices->inputs.add ({ "In 0", "in0" });
        manager = std::make_unique<KWMidiManager> (std::move (owned));
    }

    FakeMidiDevices* devices = nullptr;
    std::unique_ptr<KWMidiManager> manager;
};

struct CountingListener : public KWMidiManager::Listener
{
    void midiInputsChanged() override
    {
        // Once a callback comes on another thread this stays false, so a later correct one cannot
        // hide it.
        onMessageThread = onMessageThread && isMessageThread();
        ++inputs;
    }
    void midiOutputsChanged() override
    {
        onMessageThread = onMessageThread && isMessageThread();
        ++outputs;
    }
    void midiMappingsChanged() override
    {
        onMessageThread = onMessageThread && isMessageThread();
        ++mappings;
    }

    static bool isMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }

    std::atomic<int> inputs { 0 }, outputs { 0 }, mappings { 0 };
    std::atomic<bool> onMessageThread { true };
};

bool isAllNotesOff (const juce::MidiMessage& m, int channel)
{
    return m.isController() && m.getControllerNumber() == 123 && m.getControllerValue() == 0
           && m.getChannel() == channel;
}

// Builds a state with a Mappings list only. The position of an entry is its action, so { 60, 61 }
// gives controller 60 to action 0 and 61 to action 1.
std::unique_ptr<juce::XmlElement> mappingsElement (const std::vector<int>& controllers)
{
    auto state = std::make_unique<juce::XmlElement> ("MidiManager");
    auto* mappings = state->createNewChildElement ("Mappings");

    for (auto c : controllers)
        mappings->createNewChildElement ("M")->addTextElement (juce::String (c));

    return state;
}

TEST (MidiManager, FreshManagerMapsTheActionsToControllers14To55)
{
    Fixture f;

    for (int i = 0; i < KWMidiManager::numActions; ++i)
    {
        // With 42 actions the defaults run from 14 for action 0 to 55 for action 41, so 13 and 56
        // are the first free controllers on either side and 42 is the first invalid action.
        EXPECT_EQ (f.manager->getControllerForAction (i), 14 + i);
        EXPECT_EQ (f.manager->getActionForController (14 + i), i);
    }

    EXPECT_EQ (f.manager->getActionForController (13), KWMidiManager::none);
    EXPECT_EQ (f.manager->getActionForController (56), KWMidiManager::none);
    EXPECT_EQ (f.manager->getControllerForAction (42), KWMidiManager::none);
    EXPECT_EQ (f.manager->findActionForController (24), &midiActionTable[10]);
    EXPECT_EQ (f.manager->findActionForController (200), nullptr);
    EXPECT_EQ (f.manager->ccChannel.load(), 0);
    EXPECT_EQ (f.manager->getNumOutputRecords(), 3);
    EXPECT_FALSE (f.manager->isOutputOpen (0));
    EXPECT_EQ (f.manager->getOutputState (2).channel, 1);
}

TEST (MidiManager, SetMappingTakesTheControllerFromItsPreviousAction)
{
    Fixture f;

    // Controller 20 belongs to action 6 by default (14 + 6), and the call returns the action that
    // lost it. Action 3 gives up its old controller 17, which ends up on no action.
    EXPECT_EQ (f.manager->setMapping (3, 20), 6);
    EXPECT_EQ (f.manager->getControllerForAction (6), KWMidiManager::none);
    EXPECT_EQ (f.manager->getActionForController (17), KWMidiManager::none);
    EXPECT_EQ (f.manager->getActionForController (20), 3);
    EXPECT_EQ (f.manager->getControllerForAction (3), 20);

    EXPECT_EQ (f.manager->setMapping (42, 1), KWMidiManager::none);
    EXPECT_EQ (f.manager->getActionForController (1), KWMidiManager::none);

    // 255 is not a controller number and takes action 3's mapping away; controller 20 becomes free
    // but does not go back to action 6.
    EXPECT_EQ (f.manager->setMapping (3, 255), KWMidiManager::none);
    EXPECT_EQ (f.manager->getControllerForAction (3), KWMidiManager::none);
    EXPECT_EQ (f.manager->getActionForController (20), KWMidiManager::none);

    f.manager->clearMappings();
    EXPECT_EQ (f.manager->getActionForController (14), KWMidiManager::none);
    f.manager->resetMappings();
    EXPECT_EQ (f.manager->getActionForController (55), 41);
}

TEST (MidiManager, ChannelMessagesAreRewrittenToTheOutputChannelAndSystemMessagesPass)
{
    Fixture f;
    f.manager->setSampleRate (48000.0);
    f.manager->setOutputChannel (1, 5);
    f.manager->setOutputEnabled (1, true);

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x01, 0xf7 };
    block.addEvent (sysex, 4, 2400);
    block.addEvent (juce::MidiMessage::midiClock(), 4800);

    f.manager->processBlock (block);

    const auto& sent = f.devices->lastOpened ("id1")->sent;
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_TRUE (sent[0].message.isNoteOn());
    EXPECT_EQ (sent[0].message.getChannel(), 5);
    EXPECT_EQ (sent[0].message.getNoteNumber(), 60);
    EXPECT_TRUE (sent[0].queued);
    EXPECT_TRUE (sent[1].message.isSysEx());
    // The framing bytes 0xf0 and 0xf7 are not counted, which leaves 2 of the 4 bytes.
    EXPECT_EQ (sent[1].message.getSysExDataSize(), 2);
    EXPECT_TRUE (sent[2].message.isMidiClock());

    // Send times follow the rate the processor was prepared with: 4800 samples at 48 kHz = 100 ms.
    EXPECT_NEAR (sent[1].timeMs - sent[0].timeMs, 50.0, 1e-6);
    EXPECT_NEAR (sent[2].timeMs - sent[0].timeMs, 100.0, 1e-6);

    // The buffer that goes on to the host is untouched, and closed outputs receive nothing.
    EXPECT_EQ (block.getNumEvents(), 3);
    EXPECT_EQ ((*block.begin()).getMessage().getChannel(), 1);
    EXPECT_EQ (f.devices->opened.size(), 1u);
}

TEST (MidiManager, SwitchingOffOrChangingChannelReleasesTheOldChannelAfterWhatIsQueued)
{
    Fixture f;
    f.manager->setOutputEnabled (0, true);
    auto first = f.devices->lastOpened ("id0");
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->threadRunning);
    EXPECT_TRUE (f.manager->isOutputOpen (0));

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    f.manager->processBlock (block);

    // The recorder marks a release as controller 123 queued after everything.
    f.manager->setOutputChannel (0, 7);
    // Entry 0 is the note-on, entry 1 the release. It goes out on channel 1, where the note was
    // started, since a release on 7 would leave it sounding.
    ASSERT_EQ (first->sent.size(), 2u);
    EXPECT_TRUE (first->sent[0].message.isNoteOn());
    EXPECT_TRUE (isAllNotesOff (first->sent[1].message, 1));
    EXPECT_TRUE (first->sent[1].queued);

    f.manager->processBlock (block);
    EXPECT_EQ (first->sent[2].message.getChannel(), 7);

    // 17 is outside the MIDI channels 1 to 16 and is refused. No release is sent either: the log
    // grows only from 3 to 4 entries when the output is switched off below.
    f.manager->setOutputChannel (0, 17);
    EXPECT_EQ (f.manager->getOutputState (0).channel, 7);

    f.manager->setOutputEnabled (0, false);
    ASSERT_EQ (first->sent.size(), 4u);
    EXPECT_TRUE (isAllNotesOff (first->sent[3].message, 7));
    EXPECT_TRUE (first->closed);
    EXPECT_FALSE (first->threadRunning);
    EXPECT_FALSE (f.manager->isOutputOpen (0));

    f.manager->setOutputEnabled (0, true);
    EXPECT_NE (f.devices->lastOpened ("id0"), first);
    EXPECT_TRUE (f.manager->isOutputOpen (0));
    EXPECT_FALSE (f.manager->isOutputOpen (99));
}

TEST (MidiManager, AnOutputThatWillNotOpenStaysOffAndTheListenersAreToldAllTheSame)
{
    Fixture f;
    CountingListener listener;
    f.manager->addListener (&listener);
    f.devices->failing.add ("id2");

    f.manager->setOutputEnabled (2, true);

    EXPECT_FALSE (f.manager->isOutputOpen (2));
    EXPECT_FALSE (f.manager->getOutputState (2).enabled);
    EXPECT_EQ (listener.outputs.load(), 1);
    f.manager->removeListener (&listener);
}

TEST (MidiManager, UnpluggedOutputIsForgottenAndReturnsSwitchedOffOnChannelOne)
{
    Fixture f;
    CountingListener listener;
    f.manager->addListener (&listener);
    f.manager->setOutputEnabled (1, true);
    f.manager->setOutputChannel (1, 9);
    auto log = f.devices->lastOpened ("id1");

    // The records after the removed one move up, so Out 2 is found at index 1 instead of 2.
    const auto unplugged = f.devices->outputs.removeAndReturn (1);
    f.manager->rescan();
    EXPECT_EQ (f.manager->getNumOutputRecords(), 2);
    EXPECT_TRUE (log->closed);
    EXPECT_EQ (f.manager->getOutputState (1).name, "Out 2");

    // The device comes back with the same name and id but at the end of the list, so it is record
    // 2. Its earlier channel 9 is gone, because its record was dropped by the first rescan.
    f.devices->outputs.add (unplugged);
    f.devices->inputs.clear();
    f.manager->rescan();
    ASSERT_EQ (f.manager->getNumOutputRecords(), 3);
    EXPECT_EQ (f.manager->getOutputState (2).name, "Out 1");
    EXPECT_FALSE (f.manager->getOutputState (2).enabled);
    EXPECT_EQ (f.manager->getOutputState (2).channel, 1);
    EXPECT_EQ (listener.inputs.load(), 1);
    EXPECT_GE (listener.outputs.load(), 3);

    f.manager->removeListener (&listener);
}

TEST (MidiManager, SaveStateWritesInputsOutputsAndFortyTwoMappings)
{
    Fixture f;
    f.manager->setOutputEnabled (0, true);
    f.manager->setOutputChannel (0, 3);
    f.manager->setOutputEnabled (2, true);
    f.manager->ccChannel = 4;

    juce::XmlElement state ("MidiManager");
    f.manager->saveState (state);

    ASSERT_EQ (state.getNumChildElements(), 3);
    EXPECT_EQ (state.getChildElement (0)->getTagName(), "Inputs");
    EXPECT_EQ (state.getChildElement (0)->getIntAttribute ("channel"), 4);

    auto* outputs = state.getChildElement (1);
    EXPECT_EQ (outputs->getTagName(), "Outputs");
    // Only outputs that are switched on are written, so Out 1 is absent. Each is stored by its
    // name, with the channel as an attribute.
    ASSERT_EQ (outputs->getNumChildElements(), 2);
    EXPECT_EQ (outputs->getChildElement (0)->getAllSubText(), "Out 0");
    EXPECT_EQ (outputs->getChildElement (0)->getStringAttribute ("channel"), "3");
    EXPECT_EQ (outputs->getChildElement (1)->getAllSubText(), "Out 2");

    auto* mappings = state.getChildElement (2);
    EXPECT_EQ (mappings->getTagName(), "Mappings");
    ASSERT_EQ (mappings->getNumChildElements(), 42);

    for (int i = 0; i < 42; ++i)
    {
        // Entries carry no action number: entry i belongs to action i, so all 42 must be written,
        // in order.
        EXPECT_EQ (mappings->getChildElement (i)->getTagName(), "M");
        EXPECT_EQ (mappings->getChildElement (i)->getAllSubText(), juce::String (14 + i));
    }
}

TEST (MidiManager, LoadStateRestoresWhatSaveStateWrote)
{
    Fixture saved;
    saved.manager->setOutputEnabled (0, true);
    saved.manager->setOutputChannel (0, 3);
    saved.manager->setOutputEnabled (2, true);
    saved.manager->ccChannel = 12;
    saved.manager->setMapping (0, 100);
    saved.manager->setMapping (41, 255);

    juce::XmlElement state ("MidiManager");
    saved.manager->saveState (state);

    Fixture loaded;
    CountingListener listener;
    loaded.manager->addListener (&listener);
    // Opened before loading and absent from the saved state, so loading has to release and close
    // it.
    loaded.manager->setOutputEnabled (1, true);
    loaded.manager->loadState (&state);

    EXPECT_EQ (loaded.manager->ccChannel.load(), 12);
    EXPECT_TRUE (loaded.manager->isOutputOpen (0));
    EXPECT_EQ (loaded.manager->getOutputState (0).channel, 3);
    EXPECT_FALSE (loaded.manager->isOutputOpen (1));
    EXPECT_TRUE (isAllNotesOff (loaded.devices->lastOpened ("id1")->sent.back().message, 1));
    EXPECT_TRUE (loaded.manager->isOutputOpen (2));
    EXPECT_EQ (loaded.manager->getActionForController (100), 0);
    EXPECT_EQ (loaded.manager->getControllerForAction (41), KWMidiManager::none);
    EXPECT_EQ (loaded.manager->getActionForController (55), KWMidiManager::none);
    // One load gives one input call and one mapping call, though two mappings differ from the
    // defaults.
    EXPECT_EQ (listener.inputs.load(), 1);
    EXPECT_EQ (listener.mappings.load(), 1);

    loaded.manager->loadState (nullptr);
    EXPECT_EQ (loaded.manager->ccChannel.load(), 12);
    loaded.manager->removeListener (&listener);
}

TEST (MidiManager, DamagedStateIsCheckedBeforeItIsUsed)
{
    struct Case
    {
        const char* name;
        const char* xml;
        int ccChannel;
        int outputChannel; // output 0's channel after loading, 0 = stays off
    };

    // A bad input channel becomes 0 and a bad output channel becomes 1, but the output is still
    // opened. An input channel of 16 is accepted as it is. The last row also uses the tag X, which
    // shows that an output's entry is recognised by its text and not by its tag.
    const Case cases[] = {
        { "channels out of range", R"(<M><Inputs channel="40"/><Outputs><O channel="0">Out 0</O></Outputs></M>)", 0, 1 },
        { "negative channel", R"(<M><Inputs channel="-3"/><Outputs><O channel="-1">Out 0</O></Outputs></M>)", 0, 1 },
        { "missing channels", R"(<M><Inputs/><Outputs><O>Out 0</O></Outputs></M>)", 0, 1 },
        { "unknown device", R"(<M><Inputs channel="16"/><Outputs><O channel="2">Gone</O></Outputs></M>)", 16, 0 },
        { "text channel", R"(<M><Inputs channel="x"/><Outputs><X channel="junk">Out 0</X></Outputs></M>)", 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        auto state = juce::parseXML (c.xml);
        ASSERT_NE (state, nullptr);
        f.manager->loadState (state.get());

        EXPECT_EQ (f.manager->ccChannel.load(), c.ccChannel);
        EXPECT_EQ (f.manager->isOutputOpen (0), c.outputChannel != 0);

        if (c.outputChannel != 0)
        {
            EXPECT_EQ (f.manager->getOutputState (0).channel, c.outputChannel);
        }
    }
}

TEST (MidiManager, LoadedMappingsNeverLeaveAControllerOnTwoActions)
{
    struct Case
    {
        const char* name;
        std::vector<int> saved;
        std::vector<std::pair<int, int>> expected; // (action, controller)
    };

    // { 30, 30, 30 } leaves 30 with action 2 and nothing for 0 and 1, while action 3 keeps its
    // default 17. { 55 } takes the default of action 41, which ends up unmapped. In the last row
    // the results match keeping the low eight bits: 999 gives 231 and -1 gives 255, both above 127
    // and so unmapped, while 300 gives 44, a valid controller.
    const Case cases[] = {
        { "duplicates: the later action wins", { 30, 30, 30 }, { { 0, 255 }, { 1, 255 }, { 2, 30 }, { 3, 17 } } },
        { "short list keeps later actions", { 60, 61 }, { { 0, 60 }, { 1, 61 }, { 2, 16 }, { 41, 55 } } },
        { "short list takes a later action's controller", { 55 }, { { 0, 55 }, { 41, 255 }, { 1, 15 } } },
        { "out of range values unmap", { 128, 999, -1, 300 }, { { 0, 255 }, { 1, 255 }, { 2, 255 }, { 3, 44 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        f.manager->loadState (mappingsElement (c.saved).get());

        for (auto [action, controller] : c.expected)
        {
            EXPECT_EQ (f.manager->getControllerForAction (action), controller) << "action " << action;

            if (controller != 255)
            {
                EXPECT_EQ (f.manager->getActionForController (controller), action);
            }
        }

        // The expected pairs cover a few actions only; this pass over 0 to 127 finds stale
        // entries, where a controller still points to an action that has moved to another.
        for (int controller = 0; controller < 128; ++controller)
        {
            const auto action = f.manager->getActionForController (controller);

            if (action != KWMidiManager::none)
            {
                EXPECT_EQ (f.manager->getControllerForAction (action), controller);
            }
        }
    }

    Fixture f;
    // Unmapped entries count as values: a full list of 255 clears the defaults rather than leaving
    // them in place as a short list does.
    f.manager->loadState (mappingsElement (std::vector<int> (42, 255)).get());

    for (int i = 0; i < 42; ++i)
        EXPECT_EQ (f.manager->getControllerForAction (i), KWMidiManager::none);
}

TEST (MidiManager, StateLoadedOnAnotherThreadReachesListenersOnTheMessageThread)
{
    Fixture f;
    CountingListener listener;
    f.manager->addListener (&listener);
    auto state = mappingsElement ({ 20 });
    // Inputs comes after Mappings here, the reverse of the order saveState writes, and is read all
    // the same.
    state->createNewChildElement ("Inputs")->setAttribute ("channel", 2);

    std::thread host ([&]
                      { f.manager->loadState (state.get()); });
    // This thread delivers no messages while it waits, so loadState must return without waiting
    // for the listeners to be called.
    host.join();

    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return listener.inputs == 1 && listener.mappings == 1; }));
    EXPECT_TRUE (listener.onMessageThread.load());
    f.manager->removeListener (&listener);
}

TEST (MidiManager, OutputSwitchedOffWhileItsQueueHoldsNoteOnsReleasesEveryNote)
{
    // The real queued output, sending into a list.
    struct QueuedDevices : public KWMidiDevices
    {
        juce::Array<juce::MidiDeviceInfo> getInputs() override { return {}; }
        juce::Array<juce::MidiDeviceInfo> getOutputs() override { return { juce::MidiDeviceInfo ("Out", "out") }; }

        std::unique_ptr<KWMidiOutputDevice> openOutput (const juce::String&) override
        {
            // The callback can run for queued messages while the test thread reads the list, hence
            // the lock. It holds a pointer to this object, which must outlive the output.
            return std::make_unique<KWQueuedMidiOutput> ([this] (const juce::MidiMessage& m)
                                                         {
                const std::lock_guard<std::mutex> l (mutex);
                sent.push_back (m); });
        }

        std::mutex mutex;
        std::vector<juce::MidiMessage> sent;
    };

    auto owned = std::make_unique<QueuedDevices>();
    auto& devices = *owned;
    KWMidiManager manager (std::move (owned));
    // At 1000 Hz one sample lasts 1 ms, so the offsets 0 to 700 below are send times in
    // milliseconds.
    manager.setSampleRate (1000.0);

    // Channel 1 is changed to 5 before the output is switched off, channel 2 is switched off
    // directly, so both ways of leaving a channel are covered.
    for (const auto channel : { 1, 2 })
    {
        SCOPED_TRACE (channel);
        manager.setOutputEnabled (0, true);
        manager.setOutputChannel (0, channel);

        // Note-ons that leave over the next second; their note-offs would come in later blocks.
        juce::MidiBuffer block;
        for (int n = 0; n < 8; ++n)
            block.addEvent (juce::MidiMessage::noteOn (1, 60 + n, (juce::uint8) 100), 100 * n);
        manager.processBlock (block);

        // Switched while some have left and the rest are still queued.
        const auto someSent = [&devices]
        {
            const std::lock_guard<std::mutex> l (devices.mutex);
            return ! devices.sent.empty();
        };
        // Waits for the first message to leave, with a limit of 10000 sleeps of 1 ms so a dead
        // queue cannot hang the test.
        for (int waited = 0; ! someSent() && waited < 10000; ++waited)
            juce::Thread::sleep (1);

        if (channel == 1)
            manager.setOutputChannel (0, 5);
        manager.setOutputEnabled (0, false);

        // Taken only after the output is off, and held until the end of this pass; someSent locks
        // the same mutex, which one thread must not lock twice.
        const std::lock_guard<std::mutex> l (devices.mutex);
        // Replays the log in order to find what still sounds. Only real note-offs clear a note
        // here, so an All Notes Off controller alone would not be enough.
        std::array<std::array<bool, 128>, 16> sounding {};
        int noteOns = 0;
        for (const auto& m : devices.sent)
        {
            if (m.isNoteOn())
                ++noteOns;
            if (m.isNoteOn() || m.isNoteOff())
                sounding[(size_t) m.getChannel() - 1][(size_t) m.getNoteNumber()] = m.isNoteOn();
        }

        // Note-ons still queued at the switch are sent, not dropped, so each of the 8 needs its
        // note-off after it.
        EXPECT_EQ (noteOns, 8);
        for (const auto& notes : sounding)
            for (auto on : notes)
                EXPECT_FALSE (on);

        // The list is shared by both passes; left full, the second would count 16 note-ons.
        devices.sent.clear();
    }
}

} // namespace KWMidiManagerTests
