/*
 * Runs the plug-in as a host would, through JUCE's hosting classes, and checks what comes back:
 * description, audio and MIDI output, saved state, listener calls and editor. Tests that need a
 * certain setup read the state as XML, edit it and load it again, and then attach a play head,
 * call prepareToPlay and play block by block. The play head's timeInSamples is the one clock:
 * tests set it between blocks to imitate loops and locates, and add an event's offset to its
 * block's start to place it on the timeline. The play heads are locals declared after the instance
 * that points to them, so a playing test ends by releasing resources and detaching the play head.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "helpers/GuiTestKit.h"
#include "helpers/MessagePump.h"
#include "helpers/X11Errors.h"
#include "host/PluginHostKit.h"

using PluginHostKit::loadStepPerChordPattern;
using PluginHostKit::Onset;
using PluginHostKit::playBlock;
using PluginHostKit::PluginHostTest;
using PluginHostKit::pluginStateOf;
using PluginHostKit::stepsOffTheHostsGrid;
using PluginHostKit::TempoMapPlayHead;
using PluginHostKit::userPatternOf;
using PluginHostKit::withComponentBytes;
using PluginHostKit::withPluginState;

namespace
{
// Looks up direct children only and gives nullptr for a name that is not there. Callers use the
// result unchecked, so a name in a change table must exist in the state. The element still belongs
// to state.
juce::XmlElement* elementOf (juce::XmlElement& state, const char* child)
{
    return child != nullptr ? state.getChildByName (child) : &state;
}

// One attribute to set before a load and to find again after it. The value is compared as text, so
// it has to be written just as the plug-in writes it back: "111.5", not "111.50".
struct StateChange
{
    const char* child; // nullptr: the root element
    const char* attribute;
    const char* text;
};

/** Stands in for a host's transport. */
class HostPlayHead : public juce::AudioPlayHead
{
public:
    // Derives the musical position from the sample position at one constant tempo: 44100 samples
    // at 44100 Hz and 120 bpm give 1 * 120 / 60 = 2 quarters. Changing bpm in mid-play would
    // therefore move the position already reached; tests with tempo changes use TempoMapPlayHead
    // instead.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (timeInSamples);
        info.setPpqPosition ((double) timeInSamples / sampleRate * bpm / 60.0);
        info.setIsPlaying (playing);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }

    double bpm = 120.0;
    // Has to match the rate given to prepareToPlay, or the quarter-note position drifts away from
    // the samples processed. The tests that use this class prepare at 44100.
    double sampleRate = 44100.0;
    juce::int64 timeInSamples = 0;
    bool playing = false;
};
} // namespace

TEST_F (PluginHostTest, ReportsItsIdentity)
{
    EXPECT_EQ (description.name, "Tonewisp");
    EXPECT_EQ (description.manufacturerName, "Kestrelwave");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_TRUE (description.category.contains ("Instrument")) << description.category;

    // The same facts are asked of a live instance, since the description above is held separately
    // from it and the two could disagree.
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (instance->hasEditor());
}

TEST_F (PluginHostTest, ProcessesSilentBlocksFollowingTheHostTransport)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    HostPlayHead playHead;
    // The transport rolls from the first block on, so the 200 blocks of 512 samples cover 102400
    // samples, or about 2.3 seconds of playing.
    playHead.playing = true;
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 200; ++block)
    {
        // Whatever comes in, the plug-in's audio stays silent.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, buffer.getNumSamples());

        // processBlock hands its output back in this same buffer, so without clearing it the notes
        // produced in one block would go in again as input of the next.
        midi.clear();
        if (block % 10 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
        if (block % 10 == 5)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);

        // A pitch wheel goes into every block, so a plug-in that passed its input through would be
        // caught below in the first block already.
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 20);

        instance->processBlock (buffer, midi);
        // processBlock is called directly here, so the test has to move the transport on itself.
        // It does so after the call, because the position reported during a block is that of its
        // first sample.
        playHead.timeInSamples += buffer.getNumSamples();

        // The magnitude is taken over both channels and must be exactly zero. As the buffer was
        // filled with 0.25 before the call, a plug-in that left it untouched would fail too.
        ASSERT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f) << "block " << block;

        // What leaves is only what the instrument produces: notes and controller 123, each inside
        // the block; incoming events never pass through.
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            EXPECT_TRUE (message.isNoteOnOrOff() || message.isController()) << message.getDescription();
            EXPECT_FALSE (message.isPitchWheel());
            EXPECT_GE (metadata.samplePosition, 0);
            EXPECT_LT (metadata.samplePosition, buffer.getNumSamples());
        }
    }

    instance->releaseResources();
    instance->setPlayHead (nullptr);
}

TEST_F (PluginHostTest, StateChangedThroughItsXmlIsRestoredIntoAnotherInstance)
{
    auto first = createInstance();
    ASSERT_NE (first, nullptr);

    // The host's state is a container around the plug-in's own. pluginStateOf takes the plug-in's
    // XML out of it, and withPluginState below puts the edited XML back into the same container.
    juce::MemoryBlock hostState;
    first->getStateInformation (hostState);
    auto state = pluginStateOf (hostState);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getTagName(), "KestrelwaveChords_state");
    EXPECT_EQ (state->getStringAttribute ("v"), "1.0.0");

    const StateChange changes[] = {
        { nullptr, "collapsed", "1" },
        { nullptr, "editorBounds", "5 6 900 700" },
        { nullptr, "padsVisible", "1" },
        { "Renderer", "bpm", "111.5" },
        { "Renderer", "synthIsEnabled", "0" },
        { "Sequencer", "enabled", "1" },
        { "Sequencer", "globalOctave", "-1" },
        { "Sequencer", "steps", "48" },
        { "Sequencer", "noteLength", "5" },
        { "Sequencer", "linear", "1" },
        { "Sequencer", "rhythmicPreset", "12" },
        { "Sequencer", "notesTriggered", "000000000111" },
        { "Sequencer", "noteProgression", "2;1;0" },
        { "Sequencer", "noteProgressionRandomize", "1" },
        { "Sequencer", "notePreset", "-1" },
        { "Sequencer", "chordsCount", "7" },
        { "Sequencer", "infinityEnabled", "1" },
        { "Sequencer", "infinityCycles", "3" },
        { "Sequencer", "activeRangeMin", "3" },
        { "Sequencer", "activeRangeMax", "40" },
        { "Sequencer", "robotEnabled", "0" },
        { "Sequencer", "humanEnabled", "0" },
        { "Sequencer", "lockPadsToTempo", "0" },
        { "Dice", "root", "4" },
        { "Dice", "rootsTriggered", "000000010001" },
        { "Dice", "scale", "7" },
        { "Dice", "chord", "12" },
        { "Dice", "inversions", "1;-1;0;0;1;1;1;0;0;0" },
        { "Dice", "velocityRangeMin", "10" },
        { "Dice", "velocities", "1;2;3;4;5" },
        { "Dice", "chordMode", "2" },
        { "Dice", "timings", "0;10;20;30;40" },
        { "Dice", "arpeggiatorMode", "3" },
        { "Dice", "arpeggiatorNoteLength", "9" },
        { "Dice", "arpeggiatorSwing", "64" },
        { "Dice", "syncTimings", "0;1;2;3;12" },
        { "Dice", "absoluteChordRoot", "1" },
    };

    for (const auto& c : changes)
        elementOf (*state, c.child)->setAttribute (c.attribute, c.text);

    auto* human = state->getChildByName ("Sequencer")->getChildByName ("HumanChordsState");
    ASSERT_NE (human, nullptr);
    // The count is set along with the child added below, so that the two agree when the state is
    // loaded.
    human->setAttribute ("chordsCount", 1);
    auto* chord = human->createNewChildElement ("chord");
    chord->setAttribute ("firstStep", 2);
    chord->setAttribute ("steps", 3);
    chord->setAttribute ("note", 64);

    auto* mappings = state->getChildByName ("MidiManager")->getChildByName ("Mappings");
    ASSERT_NE (mappings, nullptr);
    // JUCE keeps an element's text as a child element. Clearing the children first removes the
    // number already there, which getAllSubText would otherwise return joined to the new one.
    mappings->getChildElement (0)->deleteAllChildElements();
    mappings->getChildElement (0)->addTextElement ("77");

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    const auto changed = withPluginState (hostState, *state);
    // The state goes into a second instance that never saw the edits, so a value found in it
    // afterwards can only have come through the loaded bytes.
    second->setStateInformation (changed.getData(), (int) changed.getSize());

    juce::MemoryBlock restoredBlock;
    second->getStateInformation (restoredBlock);
    const auto restored = pluginStateOf (restoredBlock);
    ASSERT_NE (restored, nullptr);

    for (const auto& c : changes)
    {
        SCOPED_TRACE (juce::String (c.child != nullptr ? c.child : "root") + " " + c.attribute);
        EXPECT_EQ (elementOf (*restored, c.child)->getStringAttribute (c.attribute), c.text);
    }

    const auto* restoredHuman = restored->getChildByName ("Sequencer")->getChildByName ("HumanChordsState");
    ASSERT_EQ (restoredHuman->getIntAttribute ("chordsCount"), 1);
    EXPECT_EQ (restoredHuman->getChildElement (0)->getIntAttribute ("firstStep"), 2);
    EXPECT_EQ (restoredHuman->getChildElement (0)->getIntAttribute ("steps"), 3);
    EXPECT_EQ (restoredHuman->getChildElement (0)->getIntAttribute ("note"), 64);
    EXPECT_EQ (restored->getChildByName ("MidiManager")->getChildByName ("Mappings")->getChildElement (0)->getAllSubText(), "77");

    // Every other value came across unchanged: apart from the chord, which now holds all its
    // attributes, the restored state is the changed one.
    for (auto* s : { state.get(), restored.get() })
    {
        auto* sequencer = s->getChildByName ("Sequencer");
        // The true deletes the removed element, so restoredHuman points to nothing valid from here
        // on. The chord has to be checked before this loop.
        sequencer->removeChildElement (sequencer->getChildByName ("HumanChordsState"), true);
    }
    // With false the order of attributes counts as well. Setting an attribute that exists keeps
    // its place, so the edits above do not disturb the order; one the plug-in does not write
    // itself would be reported as a difference.
    EXPECT_TRUE (restored->isEquivalentTo (state.get(), false)) << restored->toString() << state->toString();
}

/** What reaches the host's side of JUCE's VST3 hosting from the plug-in: edit gestures (the
    plug-in's beginEdit and endEdit around a performEdit) and component restarts (restartComponent,
    which JUCE's host answers with a display update). Parameter values are not counted: JUCE's host
    re-reads every parameter after a state load and tells its listeners each time.
*/
struct HostSideCalls : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // The details of the change are not looked at, so any display update counts as a restart,
    // whatever it was sent for.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++restarts; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    // Begin and end are counted separately, so one complete edit adds two. The test asks for zero,
    // which rules out half a gesture as well.
    int gestures = 0;
    int restarts = 0;
};

TEST_F (PluginHostTest, LoadingAStateRestartsTheComponentOnlyAsJucesClientDoes)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    auto state = instrumentState (*instance);
    ASSERT_NE (state, nullptr);
    state->getChildByName ("Renderer")->setAttribute ("bpm", "111.5");
    state->getChildByName ("Sequencer")->setAttribute ("enabled", "1");
    state->setAttribute ("collapsed", "1");

    HostSideCalls calls;
    // The listener is added after the instance is created and its state read, so that
    // notifications from those steps are not counted as answers to the load.
    instance->addListener (&calls);
    restoreInstrumentState (*instance, *state);

    // JUCE 7.0.5's VST3 client calls restartComponent from every setComponentState, whatever the
    // plug-in does (the hang of Ardour before 7.4). Nothing more may come: no edit, and no restart
    // of the instrument's own.
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return calls.restarts > 0; }));
    // Waiting stops at the first restart. The further 100 ms give a second restart or a late edit
    // time to arrive, without which the exact counts below would prove little.
    MessagePump::run (100);
    // The listener is a local that goes out of scope before the instance does, so it must be taken
    // off while both exist.
    instance->removeListener (&calls);

    EXPECT_EQ (calls.gestures, 0);
    EXPECT_EQ (calls.restarts, 1);
    // Shows that the load took effect. Without this, a plug-in that ignored the state could pass
    // with no gestures.
    EXPECT_EQ (instrumentState (*instance)->getChildByName ("Renderer")->getStringAttribute ("bpm"), "111.5");
}

TEST_F (PluginHostTest, DamagedStateIsSurvivedAndChangesNothing)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    juce::MemoryBlock before;
    instance->getStateInformation (before);
    const auto original = pluginStateOf (before);
    ASSERT_NE (original, nullptr);

    // A copy of the valid state with a foreign root tag, so that the tag is what has to get it
    // refused. The changed attribute gives a load that overlooked the tag something to show in the
    // comparison.
    auto wrongTag = std::make_unique<juce::XmlElement> (*original);
    wrongTag->setTagName ("SomeOtherPlugin_state");
    wrongTag->setAttribute ("collapsed", 1);

    juce::MemoryBlock ours;
    // Puts the XML into JUCE's binary form, a short header followed by the text. A third of these
    // bytes keeps the header but loses the end of the XML it announces.
    juce::AudioProcessor::copyXmlToBinary (*original, ours);

    const struct
    {
        const char* name;
        // The lengths of the literals are counted by hand and leave out the terminating null: two
        // escaped bytes and the seven letters of "garbage" make 9. The \x02 escape ends there
        // because g is no hex digit; a text starting with a to f would be taken into the escape.
        juce::MemoryBlock bytes;
    } cases[] = {
        { "garbage for the host", juce::MemoryBlock ("not a state at all", 18) },
        { "garbage for the plug-in", withComponentBytes (before, juce::MemoryBlock ("\x01\x02garbage", 9)) },
        { "plug-in state cut short", withComponentBytes (before, juce::MemoryBlock (ours.getData(), ours.getSize() / 3)) },
        { "another root tag", withPluginState (before, *wrongTag) },
    };

    // One instance goes through the cases in turn and is compared with its first state after each,
    // so damage done by one case is not hidden by a new instance.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        instance->setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        // Lets the message loop run, so that a change the plug-in makes later than the call itself
        // is in place before the state is read.
        MessagePump::run (30);

        juce::MemoryBlock after;
        instance->getStateInformation (after);
        const auto now = pluginStateOf (after);
        ASSERT_NE (now, nullptr);
        EXPECT_TRUE (now->isEquivalentTo (original.get(), false));
    }
}

TEST_F (PluginHostTest, IncomingNotesPlayTheDiceChord)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    // The play head keeps its default of not playing, so the chord has to come from the incoming
    // note alone, with the transport stopped.
    HostPlayHead playHead;
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (44100.0, 512);

    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    std::vector<int> started;
    for (const auto& [sample, message] : playBlock (*instance, playHead, on))
    {
        EXPECT_TRUE (message.isNoteOn());
        // The chord must start at the sample of the note that triggers it, not at the start of the
        // block.
        EXPECT_EQ (sample, 10);
        started.push_back (message.getNoteNumber());
    }
    // Compares the order as well as the pitches. From the played 60 the chord lies at 0, 3, 7, 10
    // and 17 semitones.
    EXPECT_EQ (started, (std::vector<int> { 60, 63, 67, 70, 77 }));

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 60), 300);
    const auto ended = playBlock (*instance, playHead, off);
    // One note-off for each of the five notes started above. A missing one would leave a note
    // hanging in the host.
    EXPECT_EQ (ended.size(), 5u);
    for (const auto& [sample, message] : ended)
    {
        EXPECT_TRUE (message.isNoteOff());
        // Offsets count from the start of the block they are in, so this is sample 300 of the
        // second block and not of the whole run.
        EXPECT_EQ (sample, 300);
    }

    instance->releaseResources();
    instance->setPlayHead (nullptr);
}

TEST_F (PluginHostTest, SequencerPlaysWithTheHostTransportAndControllersChangeTheState)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    auto state = instrumentState (*instance);
    ASSERT_NE (state, nullptr);
    auto* sequencer = state->getChildByName ("Sequencer");
    ASSERT_NE (sequencer, nullptr);
    sequencer->setAttribute ("enabled", "1");
    // The sequencer has to be on before the controllers arrive, and loading the edited state is
    // how the test turns it on.
    restoreInstrumentState (*instance, *state);

    HostPlayHead playHead;
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (44100.0, 512);

    // "Sequencer Dice" (controller 23) lays out a pattern, "Octave Transpose" (19) moves it up.
    juce::MidiBuffer controls;
    controls.addEvent (juce::MidiMessage::controllerEvent (1, 23, 127), 0);
    // One sample after the dice, which fixes the order of the two: the pattern is laid out first
    // and transposed second.
    controls.addEvent (juce::MidiMessage::controllerEvent (1, 19, 127), 1);
    EXPECT_TRUE (playBlock (*instance, playHead, controls).empty()) << "the transport is stopped";

    playHead.playing = true;
    auto noteOns = 0;
    for (int block = 0; block < 100; ++block)
        for (const auto& [sample, message] : playBlock (*instance, playHead))
            if (message.isNoteOn())
                ++noteOns;
    // What the dice lays out is not known in advance, so the test asks only that something starts
    // once the transport rolls.
    EXPECT_GT (noteOns, 0);

    const auto after = instrumentState (*instance);
    ASSERT_NE (after, nullptr);
    auto* changed = after->getChildByName ("Sequencer");
    ASSERT_NE (changed, nullptr);
    // Read from a newly saved state, so this shows that the controller's change is stored with the
    // instrument and not merely heard.
    EXPECT_EQ (changed->getStringAttribute ("globalOctave"), "2");
    EXPECT_EQ (changed->getStringAttribute ("enabled"), "1");

    instance->releaseResources();
    instance->setPlayHead (nullptr);
}

TEST_F (PluginHostTest, SequencerFollowsTheHostsLoopOfTheFirstBar)
{
    // A two-bar user pattern of sixteenths at 120 bpm: one chord over bar 1, another over bar 2.
    // A bar is 88200 samples, 200 blocks of 441.
    constexpr int blockSize = 441;
    // A whole number of blocks per bar puts the loop's return on a block boundary, so the loop can
    // be played by resetting the position between blocks, with no block to split.
    constexpr int blocksPerBar = 200;
    constexpr juce::int64 bar = 88200;

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    auto state = instrumentState (*instance);
    ASSERT_NE (state, nullptr);
    auto* human = userPatternOf (*state, 2);
    ASSERT_NE (human, nullptr);

    // The chords cover steps 0 to 15 and 16 to 31, one bar each. Their notes lie 36 semitones
    // apart to keep the pitches of the two bars from overlapping.
    for (const auto& [firstStep, note] : { std::pair { 0, 48 }, std::pair { 16, 84 } })
    {
        auto* chord = human->createNewChildElement ("chord");
        chord->setAttribute ("firstStep", firstStep);
        chord->setAttribute ("steps", 16);
        chord->setAttribute ("note", note);
        chord->setAttribute ("inversions", "1;0;1;0;1;0;0;0;0;0");
        chord->setAttribute ("velocities", "100;100;100;100;100");
    }

    restoreInstrumentState (*instance, *state);

    HostPlayHead playHead;
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (44100.0, blockSize);

    /** The note-ons of numBlocks blocks, at their samples from the first; the play head goes back
        to 0 before every block that starts a multiple of loopBlocks (0: no loop).
    */
    const auto play = [&] (int numBlocks, int loopBlocks)
    {
        // Times count from the start of this run and keep rising when the play head goes back, so
        // the passes of a loop can be told apart: sample 0 of the third pass is stored as 176400.
        std::vector<std::pair<juce::int64, int>> ons;
        playHead.timeInSamples = 0;
        playHead.playing = true;

        for (int block = 0; block < numBlocks; ++block)
        {
            if (loopBlocks > 0 && block > 0 && block % loopBlocks == 0)
                playHead.timeInSamples = 0;

            for (const auto& [sample, message] : playBlock (*instance, playHead, {}, blockSize))
                if (message.isNoteOn())
                    ons.push_back ({ (juce::int64) block * blockSize + sample, message.getNoteNumber() });
        }

        playHead.playing = false;
        // One block with the transport stopped, so that the next run starts from a standstill. Its
        // output is dropped.
        playBlock (*instance, playHead, {}, blockSize);
        return ons;
    };

    // Played straight through, the two bars' chords are told apart by their pitches.
    std::set<int> barOne, barTwo;
    for (const auto& [sample, pitch] : play (2 * blocksPerBar, 0))
        (sample < bar ? barOne : barTwo).insert (pitch);

    ASSERT_FALSE (barOne.empty());
    ASSERT_FALSE (barTwo.empty());
    // A pitch found in both bars could not show which bar is sounding, and the loop check below
    // would mean nothing; hence the test ends here if there is one.
    for (const auto pitch : barOne)
        ASSERT_EQ (barTwo.count (pitch), 0u) << pitch;

    // Looping bar 1: bar 2's chord never sounds, and bar 1's starts at every pass.
    constexpr int passes = 4;
    // One set per pass. A run of 4 * 200 blocks of 441 ends before sample 352800, so dividing a
    // sample by the bar gives an index from 0 to 3.
    std::vector<std::set<int>> startedAt (passes);

    for (const auto& [sample, pitch] : play (passes * blocksPerBar, blocksPerBar))
    {
        EXPECT_EQ (barTwo.count (pitch), 0u) << "bar 2's pitch " << pitch << " at sample " << sample;

        if (sample % bar == 0)
            startedAt[(size_t) (sample / bar)].insert (pitch);
    }

    // Equality asks for the whole chord at the very first sample of the pass. A chord that was
    // late, incomplete or held over from the pass before would differ from bar 1's set.
    for (int pass = 0; pass < passes; ++pass)
        EXPECT_EQ (startedAt[(size_t) pass], barOne) << "pass " << pass;

    instance->releaseResources();
    instance->setPlayHead (nullptr);
}

TEST_F (PluginHostTest, SequencerStepsFollowTheHostsTempoChanges)
{
    constexpr double rate = 48000.0;

    const struct
    {
        const char* name;
        // Counted from 1. Bar 3 starts after two bars of 96000 samples, and 192000 / 1024 = 187.5
        // puts the change in the middle of a block; bar 2 starts at 96000, exactly 375 blocks of
        // 256.
        int changeBar;
        double secondBpm;
        int blockSize;
    } cases[] = {
        { "120 then 90 bpm from bar 3, blocks of 1024 (the change inside a block)", 3, 90.0, 1024 },
        { "120 then 100 bpm from bar 2, blocks of 256", 2, 100.0, 256 },
        { "120 then 140 bpm from bar 2, blocks of 441 (the change inside a block)", 2, 140.0, 441 },
        { "one tempo all through, blocks of 441", 9, 120.0, 441 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        auto state = instrumentState (*instance);
        ASSERT_NE (state, nullptr);
        loadStepPerChordPattern (*instance, *state);

        TempoMapPlayHead head (rate, 120.0, c.changeBar, c.secondBpm);
        instance->setPlayHead (&head);
        instance->prepareToPlay (rate, c.blockSize);

        // Three bars past the change, from the transport's start.
        const auto steps = 4 * 4 * (c.changeBar + 2);
        const auto end = head.sampleAt (steps / 4.0);
        std::vector<Onset> onsets;
        head.playing = true;

        while ((double) head.timeInSamples < end)
        {
            // Taken before the call because playBlock moves timeInSamples on, which is also what
            // ends the loop. The last block may reach past the end, so note-ons from there on are
            // left out.
            const auto blockStart = head.timeInSamples;
            for (const auto& [sample, message] : playBlock (*instance, head, {}, c.blockSize))
                if (message.isNoteOn() && (double) (blockStart + sample) < end)
                    onsets.push_back ({ blockStart + sample, message.getNoteNumber() });
        }

        // The comparison returns its findings as text, so an empty string is a pass and anything
        // else appears in the failure message.
        EXPECT_EQ (stepsOffTheHostsGrid (onsets, head, 0, steps).toStdString(), "");

        head.playing = false;
        playBlock (*instance, head, {}, c.blockSize);
        instance->releaseResources();
        instance->setPlayHead (nullptr);
    }
}

TEST_F (PluginHostTest, SequencerFollowsLoopsAndLocatesOverATempoMap)
{
    // 120 then 100 bpm from bar 2 at 48 kHz: bar 1 is 96000 samples, every later bar 115200, so
    // blocks of 1000 split the cycle where a loop of bar 2 or 3 ends.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 1000;

    /** The host plays from one musical position to another (quarter notes), coming there by a
        locate while stopped or while rolling (a loop's return is one).
    */
    struct Span
    {
        // In quarter notes from the start of the timeline, four to a bar: bar 3 runs from 8 to 12,
        // which is sample 211200 to 326400 here.
        double from, to;
        bool stoppedBefore;
    };

    const struct
    {
        const char* name;
        std::vector<Span> spans;
    } cases[] = {
        { "one-bar loop of bar 3 at the new tempo over the two-bar pattern", { { 8.0, 12.0, true }, { 8.0, 12.0, false }, { 8.0, 12.0, false } } },
        { "two-bar loop over the tempo change", { { 0.0, 8.0, true }, { 0.0, 8.0, false }, { 0.0, 8.0, false } } },
        { "locates while rolling, across the change both ways", { { 0.0, 6.5, true }, { 9.25, 11.0, false }, { 1.5, 4.75, false } } },
        { "locates while stopped", { { 13.3, 15.0, true }, { 2.1, 5.0, true } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        auto state = instrumentState (*instance);
        ASSERT_NE (state, nullptr);
        loadStepPerChordPattern (*instance, *state);

        TempoMapPlayHead head (rate, 120.0, 2, 100.0);
        instance->setPlayHead (&head);
        instance->prepareToPlay (rate, blockSize);

        for (const auto& span : c.spans)
        {
            // Rounded up to whole samples, so that play begins at the first sample not before the
            // position asked for.
            const auto start = (juce::int64) std::ceil (head.sampleAt (span.from));
            const auto end = (juce::int64) std::ceil (head.sampleAt (span.to));

            if (span.stoppedBefore)
            {
                head.playing = false;
                head.timeInSamples = start;
                // A stopped block at the new position lets the plug-in see the stop and the locate
                // before play resumes. Without it the span would look like a jump while rolling.
                playBlock (*instance, head, {}, blockSize);
                head.playing = true;
            }

            // For a rolling locate this is the jump itself. After a stopped block it makes sure
            // that play begins at the span's start.
            head.timeInSamples = start;
            std::vector<Onset> onsets;

            // The block that reaches the span's end stops there, as a host splits its cycle at a
            // loop's end.
            while (head.timeInSamples < end)
            {
                // The loop of bar 3 is 115200 samples long, so it is played as 115 blocks of 1000
                // and one of 200. A full last block would run past the point where the host turns
                // back.
                const auto length = (int) juce::jmin ((juce::int64) blockSize, end - head.timeInSamples);
                const auto blockStart = head.timeInSamples;

                for (const auto& [sample, message] : playBlock (*instance, head, {}, length))
                    if (message.isNoteOn())
                        onsets.push_back ({ blockStart + sample, message.getNoteNumber() });
            }

            // Joined inside a step, its chord starts at once; every later step at its start.
            const auto first = (int) std::floor (head.quartersAt ((double) start) * 4.0 + 1.0e-9);
            const auto last = (int) std::ceil (head.quartersAt ((double) end) * 4.0 - 1.0e-9);
            // The branch below reads and erases the first onset, which needs at least one to be
            // there.
            ASSERT_FALSE (onsets.empty()) << span.from;

            if (head.sampleAt (first / 4.0) < (double) start)
            {
                EXPECT_EQ (onsets.front().sample, start) << span.from;
                // The pattern has 32 steps with pitches from 40 up, repeated along the timeline.
                // Joining at 13.3 quarters lands in step 53, which is pattern step 21 and pitch
                // 61.
                EXPECT_EQ (onsets.front().pitch, 40 + first % 32) << span.from;
                // The joined step started at the locate and not on the grid, so it is taken out
                // and the grid check begins one step later.
                onsets.erase (onsets.begin());
                EXPECT_EQ (stepsOffTheHostsGrid (onsets, head, first + 1, last).toStdString(), "") << span.from;
            }
            else
            {
                EXPECT_EQ (stepsOffTheHostsGrid (onsets, head, first, last).toStdString(), "") << span.from;
            }
        }

        head.playing = false;
        playBlock (*instance, head, {}, blockSize);
        instance->releaseResources();
        instance->setPlayHead (nullptr);
    }
}

TEST_F (PluginHostTest, OpensAndClosesItsEditorThroughTheWrapper)
{
    GUI_TEST_REQUIRE_DISPLAY();

    X11Errors::ignoreErrors();
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    HostPlayHead playHead;
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (44100.0, 512);

    // The same instance opens its editor again after closing it, so anything left behind by one
    // round meets the next.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        // JUCE returns the editor already open if there is one, so a round gets a new editor only
        // if the one before was fully closed. The caller owns what it gets.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        // The host's window around the plug-in's view, as a host shows it.
        editor->addToDesktop (0);
        editor->setVisible (true);
        // The size is checked only once the editor has one, with up to five seconds for it to
        // arrive through the message loop.
        MessagePump::runUntil ([&]
                               { return editor->getWidth() > 0; },
                               5000);
        EXPECT_EQ (editor->getWidth(), 1024);
        EXPECT_EQ (editor->getHeight(), 768);

        // Processes a block while the editor is open, so that audio and view are in use together.
        playBlock (*instance, playHead);
        MessagePump::run (50);

        // Has to come before the deletion: it makes the processor forget its active editor, which
        // would otherwise still point to the deleted one and be returned in the next round.
        instance->editorBeingDeleted (editor.get());
        editor.reset();
        // Gives closing work left on the message loop time to finish before the next editor opens
        // or the instance is released.
        MessagePump::run (20);
    }

    instance->releaseResources();
    instance->setPlayHead (nullptr);
}
