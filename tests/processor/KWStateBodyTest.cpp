/*
 * Checks what the plug-in writes as its state and how it takes one back. One group of tests pins
 * the XML itself: tags, attributes, their order and default texts. The others load whole, partial,
 * damaged or extreme states and look at the values afterwards. They rest on a distinction the
 * loader makes: an absent attribute in a present group mostly takes a loader default, an unusable
 * value is refused and the current one stays, and an absent group is left alone. Some tests go
 * through the binary block as a host does, others hand the XML straight to the manager.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "core/KWChordAttributes.h"
#include "core/KWListener.h"
#include "helpers/MessagePump.h"
#include "processor/KWManager.h"
#include "processor/KWProcessor.h"

namespace KWStateBodyTests
{
using KWWriteFlags::notifyOnly;

// Saves as a host would and parses the block back to XML. JUCE gives null for a block it cannot
// parse, so callers that look inside check for that first.
std::unique_ptr<juce::XmlElement> stateOf (KWProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The way back: wraps the XML in JUCE's binary form and loads it through setStateInformation, so
// the processor's own checks on the block run as well.
void restore (KWProcessor& processor, const juce::XmlElement& state)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Builds a chord whose root, scale, chord and mode are fixed numbers, so that a field lost in
// saving shows up in a comparison. The arguments are narrowed to eight bits and must lie in
// 0..255.
KWChord chordAt (int firstStep, int steps, int note)
{
    KWChord chord;
    chord.firstStep = (std::uint8_t) firstStep;
    chord.steps = (std::uint8_t) steps;
    chord.note = (std::uint8_t) note;
    chord.root = 2;
    chord.scale = 5;
    chord.chord = 7;
    chord.mode = KWChordMode::sync;
    return chord;
}

/** A state whose groups are present but empty: every attribute takes the loader's default. */
std::unique_ptr<juce::XmlElement> emptyGroups()
{
    auto state = std::make_unique<juce::XmlElement> (KWProcessor::stateTag);
    state->createNewChildElement ("Renderer");
    state->createNewChildElement ("Sequencer");
    state->createNewChildElement ("Dice");
    return state;
}

// Gives each test a processor of its own with short names for its models.
class PluginState : public ::testing::Test
{
protected:
    // Declared first because the references below are bound into it, and members are initialised
    // in the order of their declaration. A test must not replace this processor, or the references
    // would dangle.
    std::unique_ptr<KWProcessor> processor = std::make_unique<KWProcessor>();
    KWManager& manager = processor->manager;
    KWSequencerModel& sequencer = manager.sequencer;
    KWDiceModel& dice = manager.dice;
};

// One attribute and its text. The text is the expected one where defaults are checked and the one
// written where states are damaged.
struct AttributeCase
{
    const char* child; // nullptr: the root element
    const char* attribute;
    const char* text;
};

TEST_F (PluginState, FreshInstanceWritesEveryDefaultAttribute)
{
    const auto state = stateOf (*processor);
    ASSERT_NE (state, nullptr);
    // Spelled out instead of using stateTag, so that a change of the constant fails here: it would
    // alter the tag under which states are saved.
    EXPECT_EQ (state->getTagName(), "KestrelwaveChords_state");

    // The texts show the stored formats. Bit sets are written highest bit first, so notesTriggered
    // 000010100001 has bits 0, 5 and 7 set, the same notes as noteProgression 0;5;7. Inversions
    // are five pairs of on/off and offset. The active range ends at 31, the last of 32 steps.
    const AttributeCase cases[] = {
        { nullptr, "collapsed", "0" },
        { nullptr, "editorBounds", "0 0 1024 768" },
        { nullptr, "padsVisible", "0" },
        { nullptr, "v", "1.0.0" },
        { "Renderer", "bpm", "90.0" },
        { "Renderer", "synthIsEnabled", "1" },
        { "Sequencer", "enabled", "0" },
        { "Sequencer", "globalOctave", "0" },
        { "Sequencer", "steps", "32" },
        { "Sequencer", "noteLength", "7" },
        { "Sequencer", "linear", "0" },
        { "Sequencer", "rhythmicPreset", "8" },
        { "Sequencer", "notesTriggered", "000010100001" },
        { "Sequencer", "noteProgression", "0;5;7" },
        { "Sequencer", "noteProgressionRandomize", "0" },
        { "Sequencer", "notePreset", "3" },
        { "Sequencer", "chordsCount", "4" },
        { "Sequencer", "infinityEnabled", "0" },
        { "Sequencer", "infinityCycles", "1" },
        { "Sequencer", "activeRangeMin", "0" },
        { "Sequencer", "activeRangeMax", "31" },
        { "Sequencer", "robotEnabled", "1" },
        { "Sequencer", "humanEnabled", "1" },
        { "Sequencer", "lockPadsToTempo", "1" },
        { "Dice", "root", "0" },
        { "Dice", "rootTrigger", "0" },
        { "Dice", "rootsTriggered", "111111111111" },
        { "Dice", "scale", "2" },
        { "Dice", "scaleTrigger", "0" },
        { "Dice", "scalesTriggered", "111111111111111111111111111111111111111111" },
        { "Dice", "chord", "38" },
        { "Dice", "chordTrigger", "0" },
        { "Dice", "chordsTriggered", "1111111111111111111111111111111111111111111111111111" },
        { "Dice", "inversions", "1;0;1;0;1;0;1;0;1;0" },
        { "Dice", "inversionsInfinity", "0" },
        { "Dice", "inversionsLock", "0" },
        { "Dice", "velocityRangeMin", "20" },
        { "Dice", "velocityRangeMax", "100" },
        { "Dice", "velocities", "100;100;100;100;100" },
        { "Dice", "velocitiesInfinity", "0" },
        { "Dice", "velocitiesLock", "0" },
        { "Dice", "chordMode", "1" },
        { "Dice", "timingRangeMin", "0" },
        { "Dice", "timingRangeMax", "100" },
        { "Dice", "timings", "0;0;0;0;0" },
        { "Dice", "timingsInfinity", "0" },
        { "Dice", "timingsLock", "0" },
        { "Dice", "arpeggiatorMode", "0" },
        { "Dice", "arpeggiatorModeInfinity", "0" },
        { "Dice", "arpeggiatorNoteLength", "7" },
        { "Dice", "arpeggiatorNoteLengthTriggered", "111111111111" },
        { "Dice", "arpeggiatorNoteLengthTrigger", "0" },
        { "Dice", "arpeggiatorSwing", "0" },
        { "Dice", "syncTimingRangeMin", "3" },
        { "Dice", "syncTimingRangeMax", "12" },
        { "Dice", "syncTimings", "12;12;12;12;12" },
        { "Dice", "syncTimingsInfinity", "0" },
        { "Dice", "syncTimingsLock", "0" },
        { "Dice", "absoluteChordRoot", "0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.child != nullptr ? c.child : "root") + " " + c.attribute);
        const auto* element = c.child != nullptr ? state->getChildByName (c.child) : state.get();
        ASSERT_NE (element, nullptr);
        // getStringAttribute gives an empty string for an absent attribute, so presence is checked
        // on its own.
        ASSERT_TRUE (element->hasAttribute (c.attribute));
        EXPECT_EQ (element->getStringAttribute (c.attribute), c.text);
    }

    // The three chord lists are there, empty.
    const auto* sequencerElement = state->getChildByName ("Sequencer");
    for (const auto* list : { "ZadurOzazidState", "HumanChordsState", "PadsState" })
    {
        SCOPED_TRACE (list);
        const auto* child = sequencerElement->getChildByName (list);
        ASSERT_NE (child, nullptr);
        // The fallback of -1 tells a list without a count from one that says 0.
        EXPECT_EQ (child->getIntAttribute ("chordsCount", -1), 0);
    }

    // The MIDI manager: any channel, and action i on controller 14 + i.
    const auto* midi = state->getChildByName ("MidiManager");
    ASSERT_NE (midi, nullptr);
    const auto* mappings = midi->getChildByName ("Mappings");
    ASSERT_NE (mappings, nullptr);
    ASSERT_EQ (mappings->getNumChildElements(), 42);
    // Action 0 is on controller 14 and action 41, the last, on 55.
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ (mappings->getChildElement (i)->getAllSubText().getIntValue(), 14 + i) << "action " << i;
}

// Compares position by position, so an attribute or child that moved is found even though loading
// by name would still work.
TEST_F (PluginState, WritesAttributesAndChildrenInTheirOrder)
{
    const auto state = stateOf (*processor);
    ASSERT_NE (state, nullptr);

    const juce::StringArray rootAttributes { "collapsed", "editorBounds", "padsVisible", "v" };
    // The size is checked too, so an attribute added without being listed here fails the test.
    ASSERT_EQ (state->getNumAttributes(), rootAttributes.size());
    for (int i = 0; i < rootAttributes.size(); ++i)
        EXPECT_EQ (state->getAttributeName (i), rootAttributes[i]);

    const juce::StringArray children { "Renderer", "Sequencer", "Dice", "MidiManager" };
    ASSERT_EQ (state->getNumChildElements(), children.size());
    for (int i = 0; i < children.size(); ++i)
        EXPECT_EQ (state->getChildElement (i)->getTagName(), children[i]);

    const auto* sequencerElement = state->getChildByName ("Sequencer");
    EXPECT_EQ (sequencerElement->getAttributeName (0), "enabled");
    // Index 17 is the last of the eighteen sequencer attributes in the table of defaults, so an
    // insertion before it would shift it.
    EXPECT_EQ (sequencerElement->getAttributeName (17), "lockPadsToTempo");
    EXPECT_EQ (sequencerElement->getChildElement (0)->getTagName(), "ZadurOzazidState");
    EXPECT_EQ (sequencerElement->getChildElement (1)->getTagName(), "HumanChordsState");
    EXPECT_EQ (sequencerElement->getChildElement (2)->getTagName(), "PadsState");

    const auto* diceElement = state->getChildByName ("Dice");
    // The table of defaults lists 35 attributes for this group as well, the last being at index
    // 34.
    ASSERT_EQ (diceElement->getNumAttributes(), 35);
    EXPECT_EQ (diceElement->getAttributeName (0), "root");
    EXPECT_EQ (diceElement->getAttributeName (34), "absoluteChordRoot");
}

// Sets values that differ from a new instance's, saves them, and loads them into a second
// processor. A value that was not saved or not read would show its default there.
TEST_F (PluginState, ChangedValuesSurviveARoundTripIntoAnotherInstance)
{
    manager.collapsed.setValue (true, notifyOnly);
    manager.editorBounds.setValue ({ 10, 20, 900, 700 }, notifyOnly);
    manager.padsVisible.setValue (true, notifyOnly);
    manager.renderer.bpm.setValue (133.5, notifyOnly);
    manager.renderer.synthIsEnabled.setValue (false, notifyOnly);

    sequencer.enabled.setValue (true, notifyOnly);
    sequencer.globalOctave.setValue (-2, notifyOnly);
    sequencer.steps.setValue (48, notifyOnly);
    sequencer.noteLength.setValue (KWNoteLength::eighthTriplet, notifyOnly);
    sequencer.linear.setValue (true, notifyOnly);
    sequencer.rhythmicPreset.setValue (17, notifyOnly);
    KWNoteProgression progression;
    // Bits 0, 1, 4 and 11. The order below repeats 4 and begins with 11, which the set of bits
    // alone could not bring back.
    progression.notes = std::bitset<12> (0b100000010011);
    progression.order = { 11, 0, 1, 4, 4 };
    progression.randomize = true;
    sequencer.noteProgression.setValue (progression, notifyOnly);
    sequencer.notePreset.setValue (-1, notifyOnly);
    sequencer.chordsCount.setValue (9, notifyOnly);
    sequencer.infinityEnabled.setValue (true, notifyOnly);
    sequencer.infinityCycles.setValue (6, notifyOnly);
    // The end of 40 fits the 48 steps set above but not the default 32, so the two have to be
    // restored in a way that suits each other.
    sequencer.activeRange.setValue ({ 4, 40 }, notifyOnly);
    sequencer.robotEnabled.setValue (false, notifyOnly);
    sequencer.humanEnabled.setValue (false, notifyOnly);
    sequencer.lockPadsToTempo.setValue (false, notifyOnly);
    // Two chords in one list, on steps 0..3 and 4..11, to check that their order is kept.
    sequencer.zadurOzazid.setValue ({ chordAt (0, 4, 60), chordAt (4, 8, 62) }, notifyOnly);
    sequencer.humanChords.setValue ({ chordAt (12, 2, 64) }, notifyOnly);
    sequencer.padChords.setValue ({ chordAt (3, 1, 70) }, notifyOnly);

    dice.root.setValue (9, notifyOnly);
    dice.rootTrigger.setValue (true, notifyOnly);
    dice.rootsTriggered.setValue (std::bitset<12> (0b101), notifyOnly);
    dice.scale.setValue (41, notifyOnly);
    dice.scalesTriggered.setValue (std::bitset<42> (0b11), notifyOnly);
    dice.chord.setValue (51, notifyOnly);
    dice.chordsTriggered.setValue (std::bitset<52> (0b1001), notifyOnly);
    // Pairs of on/off and offset that use the offsets -1, 0 and 1, with offsets on voices that are
    // off as well.
    dice.inversions.setValue ({ { { true, -1 }, { false, 1 }, { true, 0 }, { false, 0 }, { true, 1 } } }, notifyOnly);
    dice.velocityRange.setValue ({ 5, 120 }, notifyOnly);
    // 1 to 4 and 127 lie outside the range 5..120 set above. The range does not clip stored
    // velocities, and the loader must not do so either. The timings below do the same with 0 and
    // 127.
    dice.velocities.setValue ({ { 1, 2, 3, 4, 127 } }, notifyOnly);
    dice.chordMode.setValue (KWChordMode::arp, notifyOnly);
    dice.timingRange.setValue ({ 7, 99 }, notifyOnly);
    dice.timings.setValue ({ { 0, 10, 20, 30, 127 } }, notifyOnly);
    dice.arpeggiatorMode.setValue (KWArpeggiatorMode::all, notifyOnly);
    dice.arpeggiatorNoteLength.setValue (KWNoteLength::sixtyFourth, notifyOnly);
    dice.arpeggiatorNoteLengthTriggered.setValue (std::bitset<12> (0b110), notifyOnly);
    dice.arpeggiatorSwing.setValue (99, notifyOnly);
    dice.syncTimingRange.setValue ({ 0, 5 }, notifyOnly);
    dice.syncTimings.setValue ({ { 0, 1, 2, 11, 12 } }, notifyOnly);
    dice.syncTimingsLock.setValue (true, notifyOnly);
    dice.absoluteChordRoot.setValue (true, notifyOnly);

    // The first and the last action. 255 is past MIDI's highest controller number, 127, and must
    // come back unclipped.
    manager.midiManager.setMapping (0, 100);
    manager.midiManager.setMapping (41, 255);

    const auto saved = stateOf (*processor);
    ASSERT_NE (saved, nullptr);

    KWProcessor other;
    restore (other, *saved);

    auto& m = other.manager;
    // These checks name single values so that a failure is easy to place; the comparison at the
    // end covers the rest.
    EXPECT_TRUE (m.collapsed.getValue());
    EXPECT_EQ (m.editorBounds.getValue(), juce::Rectangle<int> (10, 20, 900, 700));
    EXPECT_DOUBLE_EQ (m.renderer.bpm.getValue(), 133.5);
    EXPECT_EQ (m.sequencer.steps.getValue(), 48);
    EXPECT_EQ (m.sequencer.rhythmicPreset.getValue(), 17);
    EXPECT_EQ (m.sequencer.noteProgression.getValue(), progression);
    EXPECT_EQ (m.sequencer.activeRange.getValue(), juce::Range<int> (4, 40));
    ASSERT_EQ (m.sequencer.zadurOzazid.getValue().size(), 2u);
    EXPECT_EQ (m.sequencer.zadurOzazid.getValue()[1].note, 62);
    EXPECT_EQ (m.sequencer.padChords.getValue()[0].mode, KWChordMode::sync);
    EXPECT_EQ (m.dice.inversions.getValue(), dice.inversions.getValue());
    EXPECT_EQ (m.dice.scalesTriggered.getValue(), std::bitset<42> (0b11));
    EXPECT_EQ (m.midiManager.getControllerForAction (0), 100);
    EXPECT_EQ (m.midiManager.getControllerForAction (41), 255);

    // Every value, chord list and mapping: the second instance writes the same state.
    const auto again = stateOf (other);
    ASSERT_NE (again, nullptr);
    // The false makes the order of attributes count too.
    EXPECT_TRUE (again->isEquivalentTo (saved.get(), false)) << again->toString();
}

// The loader's defaults are not the values of a new instance. Linear becomes true instead of
// false, the rhythm 0 instead of 8, and the cycles 4 instead of 1, as the table of defaults above
// shows.
TEST_F (PluginState, MissingAttributesTakeTheLoaderDefaults)
{
    manager.editorBounds.setValue ({ 1, 2, 800, 600 }, notifyOnly);
    manager.collapsed.setValue (true, notifyOnly);
    // Set away from 32 so that the default can be seen to be applied. The bounds above are set for
    // the opposite reason: they have to stay.
    sequencer.steps.setValue (16, notifyOnly);

    manager.loadState (emptyGroups().get());

    EXPECT_FALSE (manager.collapsed.getValue());
    EXPECT_EQ (manager.editorBounds.getValue(), juce::Rectangle<int> (1, 2, 800, 600)) << "missing bounds stay";
    EXPECT_DOUBLE_EQ (manager.renderer.bpm.getValue(), 90.0);
    EXPECT_TRUE (manager.renderer.synthIsEnabled.getValue());

    EXPECT_EQ (sequencer.steps.getValue(), 32);
    EXPECT_EQ (sequencer.noteLength.getValue(), KWNoteLength::quarter);
    EXPECT_TRUE (sequencer.linear.getValue());
    EXPECT_EQ (sequencer.rhythmicPreset.getValue(), 0);
    // Both parts of the progression end up empty, not 0;5;7 as in a new instance.
    EXPECT_TRUE (sequencer.noteProgression.getValue().notes.none());
    EXPECT_TRUE (sequencer.noteProgression.getValue().order.empty());
    EXPECT_EQ (sequencer.notePreset.getValue(), -1);
    EXPECT_EQ (sequencer.infinityCycles.getValue(), 4);
    EXPECT_EQ (sequencer.activeRange.getValue(), juce::Range<int> (0, 31)) << "the end follows the loaded steps";
    EXPECT_TRUE (sequencer.lockPadsToTempo.getValue());

    // Absent sets of bits load as empty, where a new instance has every bit set.
    EXPECT_TRUE (dice.rootsTriggered.getValue().none());
    EXPECT_EQ (dice.scale.getValue(), 0);
    EXPECT_TRUE (dice.scalesTriggered.getValue().none());
    EXPECT_EQ (dice.chord.getValue(), 0);
    EXPECT_TRUE (dice.chordsTriggered.getValue().none());
    for (const auto& voice : dice.inversions.getValue())
        EXPECT_EQ (voice, (std::pair<bool, int> (false, 0)));
    // The start falls from a new instance's 20 to 0 while the end stays at 100.
    EXPECT_EQ (dice.velocityRange.getValue(), juce::Range<int> (0, 100));
    EXPECT_EQ (dice.velocities.getValue(), (KWDiceModel::VoiceValues { { 0, 0, 0, 0, 0 } }));
    // An empty range at 0, where a new instance has 0..100.
    EXPECT_EQ (dice.timingRange.getValue(), juce::Range<int> (0, 0));
    EXPECT_TRUE (dice.arpeggiatorNoteLengthTriggered.getValue().none());
    EXPECT_EQ (dice.syncTimingRange.getValue(), juce::Range<int> (3, 12));
    EXPECT_EQ (dice.syncTimings.getValue(), (KWDiceModel::VoiceValues { { 0, 0, 0, 0, 0 } }));
    EXPECT_EQ (dice.chordMode.getValue(), KWChordMode::time);
    EXPECT_EQ (dice.arpeggiatorNoteLength.getValue(), KWNoteLength::sixteenth);
}

// The counterpart to the empty groups above: without an element for a group its values stay as
// they are, and no loader default is applied.
TEST_F (PluginState, MissingGroupsKeepTheirState)
{
    manager.renderer.bpm.setValue (140.0, notifyOnly);
    manager.renderer.synthIsEnabled.setValue (false, notifyOnly);
    sequencer.steps.setValue (12, notifyOnly);
    dice.scale.setValue (9, notifyOnly);
    manager.midiManager.setMapping (3, 99);

    juce::XmlElement state (KWProcessor::stateTag);
    // Belongs to the root element and is read although no group follows.
    state.setAttribute ("collapsed", 1);
    manager.loadState (&state);

    EXPECT_TRUE (manager.collapsed.getValue());
    EXPECT_DOUBLE_EQ (manager.renderer.bpm.getValue(), 140.0);
    EXPECT_FALSE (manager.renderer.synthIsEnabled.getValue());
    EXPECT_EQ (sequencer.steps.getValue(), 12);
    EXPECT_EQ (dice.scale.getValue(), 9);
    EXPECT_EQ (manager.midiManager.getControllerForAction (3), 99);

    // A null state is ignored and does not reset anything.
    manager.loadState (nullptr);
    EXPECT_TRUE (manager.collapsed.getValue());
}

// Factory rhythms take the indices 0..17 and the user's follow from 18, so an index is valid below
// 18 plus the number of user rhythms. With two of them 19 is the last valid index and 20 is
// refused; with three, 20 is the third.
TEST_F (PluginState, RhythmicPresetIsTakenOnlyWhenItNamesARhythm)
{
    struct Case
    {
        const char* name;
        int userRhythms;
        int loaded;
        int expected;
    };

    const Case cases[] = {
        { "two user rhythms: 20 is past them", 2, 20, 5 },
        { "three user rhythms: 20 is the third", 3, 20, 20 },
        { "a negative index", 3, -1, 5 },
        { "the last factory rhythm", 0, 17, 17 },
        { "past the factory rhythms", 0, 18, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Goes in before the load, because the index is judged against the list as it stands then.
        // Empty presets will do, as only their number matters.
        manager.presetsManager.rhythmicPresets.setValue (std::vector<KWRhythmicPreset> ((size_t) c.userRhythms), notifyOnly);
        // The sequencer is shared by the rows, so each starts from 5 again. A refused index leaves
        // 5, which differs from the 0 an absent attribute would give.
        sequencer.rhythmicPreset.setValue (5, notifyOnly);

        auto state = emptyGroups();
        state->getChildByName ("Sequencer")->setAttribute ("rhythmicPreset", c.loaded);
        manager.loadState (state.get());

        EXPECT_EQ (sequencer.rhythmicPreset.getValue(), c.expected);
    }
}

// An end before the start is no reason to refuse the pair: 10 and 4 become 10..10.
TEST_F (PluginState, ActiveRangeEndIsRaisedToItsStart)
{
    auto state = emptyGroups();
    auto* s = state->getChildByName ("Sequencer");
    s->setAttribute ("activeRangeMin", 10);
    s->setAttribute ("activeRangeMax", 4);
    manager.loadState (state.get());

    EXPECT_EQ (sequencer.activeRange.getValue(), juce::Range<int> (10, 10));
}

// The whole tag has to match apart from case, so a longer tag that begins with the right one is
// refused.
TEST_F (PluginState, RootTagIsComparedIgnoringCase)
{
    struct Case
    {
        const char* tag;
        bool accepted;
    };

    const Case cases[] = {
        { "KestrelwaveChords_state", true },
        { "kestrelwavechords_STATE", true },
        { "KestrelwaveChords_state2", false },
        { "SessionPreset", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tag);
        // Both outcomes differ from this only if the state is taken: 40 after a load, 20 after a
        // refusal. The reset is needed because the rows share one processor.
        sequencer.steps.setValue (20, notifyOnly);

        juce::XmlElement state (c.tag);
        state.createNewChildElement ("Sequencer")->setAttribute ("steps", 40);
        restore (*processor, state);

        EXPECT_EQ (sequencer.steps.getValue(), c.accepted ? 40 : 20);
    }
}

TEST_F (PluginState, DamagedStatesLoadWithoutHarmAndKeepTheDefaults)
{
    // Taken from an untouched processor, this is what each fresh one below has to equal after its
    // damaged load.
    const auto defaults = stateOf (*processor);
    ASSERT_NE (defaults, nullptr);

    // Hands over raw bytes, without the wrapping that restore() would put around them.
    const auto loadBytes = [] (KWProcessor& p, const juce::MemoryBlock& bytes)
    { p.setStateInformation (bytes.getData(), (int) bytes.getSize()); };

    // Bytes that are no state at all.
    {
        juce::MemoryBlock valid;
        processor->getStateInformation (valid);

        juce::MemoryBlock truncatedText;
        {
            // The false makes the stream overwrite the block instead of appending. The inner scope
            // ends the stream, which trims the block to the bytes written, before the block is
            // used.
            juce::MemoryOutputStream out (truncatedText, false);
            const juce::String text ("<KestrelwaveChords_state collapsed=\"1\"><Sequencer steps=\"9\"><Zadur");
            out.writeInt (0x21324356);
            // The length is truthful here. What is broken is the XML, which stops in the middle of
            // a child's tag.
            out.writeInt ((int) text.getNumBytesAsUTF8());
            out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

        juce::MemoryBlock hugeLength;
        {
            juce::MemoryOutputStream out (hugeLength, false);
            out.writeInt (0x21324356);
            // Declares the largest int while two bytes follow, so the header's length cannot be
            // relied on for reading.
            out.writeInt (0x7fffffff);
            out.write ("<K", 2);
        }

        // The row "magic only" keeps eight bytes, the marker and the length, with no text after
        // them.
        const struct
        {
            const char* name;
            juce::MemoryBlock bytes;
        } raw[] = {
            { "garbage", juce::MemoryBlock ("not a state at all", 18) },
            { "empty", juce::MemoryBlock() },
            { "cut in half", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
            { "magic only", juce::MemoryBlock (valid.getData(), 8) },
            { "truncated XML", truncatedText },
            { "length past the data", hugeLength },
        };

        for (const auto& c : raw)
        {
            SCOPED_TRACE (c.name);
            // A new processor for each row, so that one bad load cannot hide or cause another's
            // result.
            KWProcessor fresh;
            loadBytes (fresh, c.bytes);
            EXPECT_TRUE (stateOf (fresh)->isEquivalentTo (defaults.get(), false));
        }

        // Null data with a size above zero: the call just has to return.
        processor->setStateInformation (nullptr, 100);
    }

    // A sound state with one value that cannot be held: that value stays, the rest loads.
    const AttributeCase absurd[] = {
        { nullptr, "editorBounds", "garbage" },
        { nullptr, "editorBounds", "0 0 -5 0" },
        { "Renderer", "bpm", "nan" },
        { "Renderer", "bpm", "-120" },
        { "Renderer", "bpm", "1e308" },
        { "Sequencer", "globalOctave", "9" },
        { "Sequencer", "steps", "100000" },
        { "Sequencer", "steps", "0" },
        { "Sequencer", "noteLength", "99" },
        { "Sequencer", "rhythmicPreset", "2147483647" },
        { "Sequencer", "notesTriggered", "10x" },
        { "Sequencer", "noteProgression", "0;99;5" },
        { "Sequencer", "noteProgression", "0;1;2;3;4;5;6;7;8;9;10;11;0;1;2;3;4;5;6;7;8;9;10;11;0;1;2;3;4;5;6;7;8" },
        { "Sequencer", "notePreset", "18" },
        { "Sequencer", "chordsCount", "-4" },
        { "Sequencer", "infinityCycles", "1000" },
        { "Sequencer", "activeRangeMax", "1000" },
        { "Sequencer", "activeRangeMin", "-3" },
        { "Dice", "root", "12" },
        { "Dice", "scale", "500" },
        { "Dice", "chord", "-3" },
        { "Dice", "rootsTriggered", "abc" },
        { "Dice", "chordsTriggered", "2" },
        { "Dice", "inversions", "1;5;1;0;1;0;1;0;1;0" },
        { "Dice", "velocityRangeMax", "128" },
        { "Dice", "velocities", "500;100;100;100;100" },
        { "Dice", "chordMode", "7" },
        { "Dice", "timings", "0;0;-1;0;0" },
        { "Dice", "arpeggiatorMode", "200" },
        { "Dice", "arpeggiatorNoteLength", "12" },
        { "Dice", "arpeggiatorSwing", "128" },
        { "Dice", "syncTimingRangeMin", "13" },
        { "Dice", "syncTimings", "13;12;12;12;12" },
    };

    // Each row damages one attribute in a copy of the defaults, so the result must still equal the
    // defaults. This also shows that a refused value keeps the current one and does not take the
    // loader's fallback: a rhythm of 2147483647 leaves 8, not 0. Lists are refused whole, so the
    // 99 in 0;99;5 does not let the 0 and the 5 through.
    for (const auto& c : absurd)
    {
        SCOPED_TRACE (juce::String (c.child != nullptr ? c.child : "root") + " " + c.attribute + " = " + c.text);
        // A deep copy, so the damage of one row does not reach the next.
        auto state = std::make_unique<juce::XmlElement> (*defaults);
        auto* element = c.child != nullptr ? state->getChildByName (c.child) : state.get();
        element->setAttribute (c.attribute, c.text);

        KWProcessor fresh;
        restore (fresh, *state);
        EXPECT_TRUE (stateOf (fresh)->isEquivalentTo (defaults.get(), false)) << stateOf (fresh)->toString();
    }
}

// Writes 40 chords and expects the 16 that the pad list can hold.
TEST_F (PluginState, ChordListsLoadAtMostTheirCapacity)
{
    auto state = emptyGroups();
    auto* pads = state->getChildByName ("Sequencer")->createNewChildElement ("PadsState");
    KWChordList64 many;
    for (int i = 0; i < 40; ++i)
        many.push_back (chordAt (i, 1, 60));
    writeChordList (many, *pads);
    // Claims far more chords than the 40 present, so neither the count nor the number of children
    // may carry the loader past the list's capacity.
    pads->setAttribute ("chordsCount", 1000);

    manager.loadState (state.get());

    EXPECT_EQ (sequencer.padChords.getValue().size(), 16u);
}

// Loads on a second thread, as some hosts do, and checks three things: the value is there at once,
// its listener is called on the message thread, and no undo step is left behind.
TEST_F (PluginState, RestoringOnAHostThreadRecordsNoUndoAndTellsListenersOnTheMessageThread)
{
    struct Observer : public KWListener
    {
        std::atomic<int> calls { 0 };
        // Starts true and stays false once a call has come from another thread, so one wrong call
        // among several is enough to fail.
        std::atomic<bool> onMessageThread { true };
    } observer;

    sequencer.steps.connect (&observer, [&observer] (int)
                             {
        observer.onMessageThread = observer.onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        // Counted after the flag is stored, so a thread that sees the count rise also sees the
        // flag of that call.
        ++observer.calls; });

    auto state = stateOf (*processor);
    state->getChildByName ("Sequencer")->setAttribute ("steps", 20);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state, block);

    // Empties the history first, so that canUndo at the end speaks of the load alone.
    manager.undoManager.clear();
    std::thread host ([this, &block]
                      { processor->setStateInformation (block.getData(), (int) block.getSize()); });
    // This thread waits here without turning the message loop, so a load that waited for the
    // message thread would hang.
    host.join();

    EXPECT_EQ (sequencer.steps.getValue(), 20);
    // The listener's call was deferred by the load, so it needs the loop to run.
    EXPECT_TRUE (MessagePump::runUntil ([&observer]
                                        { return observer.calls.load() > 0; }));
    EXPECT_TRUE (observer.onMessageThread);
    EXPECT_FALSE (manager.undoManager.canUndo());
}

// What the dice draw must be something the loader accepts, or a saved roll would be refused on
// reload and come back as the default.
TEST_F (PluginState, DiceDrawnAtTheirExtremeRangesSurviveASaveAndReload)
{
    // Single values at both ends, the full span, and narrow ranges just below 127, where a draw
    // that overshoots its range would leave 0..127.
    const juce::Range<int> ranges[] = { { 0, 0 }, { 0, 127 }, { 122, 127 }, { 123, 127 }, { 126, 127 }, { 127, 127 } };

    for (const auto& range : ranges)
    {
        SCOPED_TRACE (juce::String (range.getStart()) + ".." + juce::String (range.getEnd()));
        dice.velocityRange.setValue (range, notifyOnly);
        dice.timingRange.setValue (range, notifyOnly);
        // Sync timings go up to 12, so the start is capped there: 0 gives 0..12, and 122 gives
        // 12..12.
        dice.syncTimingRange.setValue ({ juce::jmin (12, range.getStart()), 12 }, notifyOnly);

        // The draws are random, so each range is rolled twenty times to make a rare bad value
        // likelier to appear.
        for (int roll = 0; roll < 20; ++roll)
        {
            dice.diceVelocities();
            dice.diceTimings();
            dice.diceSyncTimings();

            const auto state = stateOf (*processor);
            KWProcessor other;
            restore (other, *state);
            ASSERT_EQ (other.manager.dice.velocities.getValue(), dice.velocities.getValue());
            ASSERT_EQ (other.manager.dice.timings.getValue(), dice.timings.getValue());
            ASSERT_EQ (other.manager.dice.syncTimings.getValue(), dice.syncTimings.getValue());
            ASSERT_EQ (other.manager.dice.velocityRange.getValue(), range);
        }
    }
}

TEST_F (PluginState, HostTempoAboveTheInstrumentsOwnRangeSurvivesASaveAndReload)
{
    // These lie above the 999 the standalone transport accepts. The highest tempo the renderer
    // allows is itself included, so the loader's limit has to be inclusive.
    for (const auto bpm : { 999.5, 4000.0, KWRenderer::maximumHostBpm })
    {
        manager.renderer.bpm.setValue (bpm, notifyOnly);
        KWProcessor other;
        restore (other, *stateOf (*processor));
        EXPECT_EQ (other.manager.renderer.bpm.getValue(), bpm);
    }

    // Beyond what the renderer ever stores, the running tempo stays.
    auto state = stateOf (*processor);
    state->getChildByName ("Renderer")->setAttribute ("bpm", KWRenderer::maximumHostBpm * 2);
    KWProcessor other;
    // 100 is neither the default 90 nor the loaded tempo, so the check shows that the running
    // value was kept.
    other.manager.renderer.bpm.setValue (100.0, notifyOnly);
    restore (other, *state);
    EXPECT_EQ (other.manager.renderer.bpm.getValue(), 100.0);
}

} // namespace KWStateBodyTests
