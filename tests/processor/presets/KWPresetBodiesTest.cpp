/*
 * Checks the conversion of sequencer and pad presets to XML elements and back, including what the
 * readers do with missing, malformed and out-of-range attributes. Round-trip tests fill a contents
 * struct or a live model, write it to an element and read it into fresh values. The tolerance
 * tests skip the writer and feed hand-made elements straight to the reader. Nothing is shared
 * between tests except two small helpers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "core/KWSequencerModel.h"
#include "processor/presets/KWPresetBodies.h"

namespace KWPresetBodiesTests
{
// Fixes the length at 4 steps so that tests tell chords apart by start step and note alone. Fields
// not set here keep the defaults of KWChord.
KWChord chordAt (std::uint8_t firstStep, std::uint8_t note)
{
    KWChord chord;
    chord.firstStep = firstStep;
    chord.steps = 4;
    chord.note = note;
    return chord;
}

// Lists the set bits in ascending order, so a failed comparison prints key numbers instead of a
// bit mask.
std::vector<int> keys (const std::bitset<12>& mask)
{
    std::vector<int> result;

    for (int k = 0; k < 12; ++k)
        if (mask[(size_t) k])
            result.push_back (k);

    return result;
}

// Most values here differ from what the reader returns for an absent attribute, so a field dropped
// on either side shows up as a mismatch rather than passing by default.
TEST (PresetBodies, SequencerPresetWritesItsAttributesInOrderAndReadsBack)
{
    KWSequencerPresetContents c;
    c.sequencerEnabled = false;
    c.globalOctave = -1;
    c.steps = 16;
    c.activeRange = { 2, 13 };
    c.linear = true;
    c.stepLength = KWNoteLength::eighth;
    c.rhythmicPreset = 19;
    // The rightmost character is bit 0, so this string sets keys 0, 5 and 7. The order below plays
    // the same three keys in another sequence, which the mask alone could not restore.
    c.noteProgression.notes = std::bitset<12> ("000010100001");
    c.noteProgression.order = { 7, 0, 5 };
    c.noteProgression.randomize = true;
    c.notePreset = 3;
    c.chordsCount = 6;
    c.infinityEnabled = true;
    c.infinitySteps = 5;
    c.robotEnabled = false;
    c.zadurOzazid = { chordAt (0, 60), chordAt (4, 62) };
    c.humanEnabled = false;
    c.humanChords = { chordAt (8, 64) };

    const auto element = KWPresetBodies::writeSequencerPreset (c);
    ASSERT_TRUE (element->hasTagName ("SequencerPreset"));

    // Attribute order is part of what is tested: moving a write in writeSequencerPreset fails here
    // even if reading still works. The active range takes two attributes and is written before
    // steps.
    const char* order[] = { "sequencerEnabled", "globalOctave", "activeRangeMin", "activeRangeMax", "steps", "linear", "stepLength", "rhythmicPreset", "enabledNotes", "noteProgression", "noteProgressionRandomize", "notePreset", "chordsCount", "infinityEnabled", "infinitySteps", "robotEnabled", "humanEnabled" };
    // Must hold before the loop, which indexes both the attributes and the array up to 16. A new
    // attribute means updating this count, the loop bound and the array together.
    ASSERT_EQ (element->getNumAttributes(), 17);

    for (int i = 0; i < 17; ++i)
        EXPECT_EQ (element->getAttributeName (i), order[i]);

    EXPECT_EQ (element->getStringAttribute ("enabledNotes"), "000010100001");
    EXPECT_EQ (element->getStringAttribute ("noteProgression"), "7;0;5");
    EXPECT_EQ (element->getStringAttribute ("sequencerEnabled"), "0");
    // The chord lists travel as child elements, not attributes, with zadurOzazid first.
    ASSERT_EQ (element->getNumChildElements(), 2);
    EXPECT_EQ (element->getChildElement (0)->getTagName(), "zadurOzazidState");
    EXPECT_EQ (element->getChildElement (1)->getTagName(), "humanChordsState");

    const auto read = KWPresetBodies::readSequencerPreset (*element);
    EXPECT_FALSE (read.sequencerEnabled);
    EXPECT_EQ (read.globalOctave, -1);
    EXPECT_EQ (read.steps, 16);
    EXPECT_EQ (read.activeRange, juce::Range<int> (2, 13));
    EXPECT_TRUE (read.linear);
    EXPECT_EQ (read.stepLength, KWNoteLength::eighth);
    EXPECT_EQ (read.rhythmicPreset, 19);
    EXPECT_EQ (read.noteProgression, c.noteProgression);
    EXPECT_EQ (read.notePreset, 3);
    EXPECT_EQ (read.chordsCount, 6);
    EXPECT_TRUE (read.infinityEnabled);
    EXPECT_EQ (read.infinitySteps, 5);
    EXPECT_FALSE (read.robotEnabled);
    EXPECT_FALSE (read.humanEnabled);
    ASSERT_EQ (read.zadurOzazid.size(), 2u);
    EXPECT_EQ (read.zadurOzazid[1].note, 62);
    ASSERT_EQ (read.humanChords.size(), 1u);
    EXPECT_EQ (read.humanChords[0].firstStep, 8);
}

TEST (PresetBodies, SequencerPresetWithoutAttributesReadsTheDefaults)
{
    const auto read = KWPresetBodies::readSequencerPreset (juce::XmlElement ("SequencerPreset"));

    EXPECT_TRUE (read.sequencerEnabled);
    EXPECT_EQ (read.globalOctave, 0);
    EXPECT_EQ (read.steps, 1); // the shortest sequence; 0 steps cannot play
    // The end is the last active step itself, so a one-step sequence gives 0 to 0.
    EXPECT_EQ (read.activeRange, juce::Range<int> (0, 0));
    EXPECT_EQ (read.stepLength, KWNoteLength::sixteenth);
    EXPECT_EQ (read.rhythmicPreset, 0);
    EXPECT_TRUE (read.noteProgression.notes.none());
    EXPECT_TRUE (read.noteProgression.order.empty());
    EXPECT_EQ (read.notePreset, -1);
    EXPECT_EQ (read.chordsCount, 4);
    EXPECT_EQ (read.infinitySteps, 1);
    EXPECT_TRUE (read.robotEnabled);
    EXPECT_TRUE (read.humanEnabled);
    EXPECT_TRUE (read.zadurOzazid.empty());
    EXPECT_TRUE (read.humanChords.empty());

    // Without range attributes the range follows the step count: 12 steps give 0 to 11, covering
    // the whole sequence.
    auto withSteps = juce::parseXML (R"(<SequencerPreset steps="12"/>)");
    EXPECT_EQ (KWPresetBodies::readSequencerPreset (*withSteps).activeRange, juce::Range<int> (0, 11));
}

// Text shorter than 12 characters is aligned to key 0, so "101" gives keys 0 and 2. Longer text
// keeps its first 12 characters: the 16-character case leaves a 1 followed by eleven zeros, which
// is key 11, and its final 1 is dropped. One invalid character empties the whole mask, where
// std::bitset's string constructor would throw.
TEST (PresetBodies, EnabledNotesReadsTheLastCharacterAsKeyZero)
{
    struct Case
    {
        const char* text;
        std::vector<int> keys;
    };

    const Case cases[] = {
        { "000010100001", { 0, 5, 7 } },
        { "101", { 0, 2 } },
        { "", {} },
        { "10x", {} },
        { "1000000000000001", { 11 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::XmlElement e ("SequencerPreset");
        e.setAttribute ("enabledNotes", c.text);
        EXPECT_EQ (keys (KWPresetBodies::readSequencerPreset (e).noteProgression.notes), c.keys);
    }
}

// Steps, octave and the counts clamp to the nearest limit, while a bad stepLength or notePreset
// falls back to its default: stepLength -1 becomes 7, not 0. The root tag is S, so the reader must
// not depend on the tag name.
TEST (PresetBodies, OutOfRangeSequencerValuesAreBroughtIntoRange)
{
    struct Case
    {
        const char* xml;
        int steps, rangeStart, rangeEnd, octave, stepLength, chordsCount, infinitySteps, notePreset, orderSize;
    };

    // The range is limited after the steps. In the second case steps -3 becomes 1, which pulls 10
    // to 2 down to 0 to 0; in the third, 6 to 2 fits 8 steps but is reversed, so the end rises to
    // 6. That case also lists 35 progression entries, repeats included, and 32 remain.
    const Case cases[] = {
        { R"(<S steps="500" activeRangeMin="-4" activeRangeMax="900" globalOctave="9" stepLength="12" chordsCount="0" infinitySteps="99" notePreset="18"/>)",
          64,
          0,
          63,
          2,
          7,
          1,
          16,
          -1,
          0 },
        { R"(<S steps="-3" activeRangeMin="10" activeRangeMax="2" globalOctave="-7" stepLength="-1" chordsCount="40" infinitySteps="-2" notePreset="-9"/>)",
          1,
          0,
          0,
          -2,
          7,
          16,
          1,
          -1,
          0 },
        { R"(<S steps="8" activeRangeMin="6" activeRangeMax="2" noteProgression="1;2;3;4;5;6;7;8;9;10;11;0;1;2;3;4;5;6;7;8;9;10;11;0;1;2;3;4;5;6;7;8;9;10;99"/>)",
          8,
          6,
          6,
          0,
          7,
          4,
          1,
          -1,
          32 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        // The parsed element lives only until the end of this statement, which is enough because
        // the result is held by value.
        const auto read = KWPresetBodies::readSequencerPreset (*juce::parseXML (c.xml));
        EXPECT_EQ (read.steps, c.steps);
        EXPECT_EQ (read.activeRange, juce::Range<int> (c.rangeStart, c.rangeEnd));
        EXPECT_EQ (read.globalOctave, c.octave);
        EXPECT_EQ ((int) read.stepLength, c.stepLength);
        EXPECT_EQ (read.chordsCount, c.chordsCount);
        EXPECT_EQ (read.infinitySteps, c.infinitySteps);
        EXPECT_EQ (read.notePreset, c.notePreset);
        EXPECT_EQ ((int) read.noteProgression.order.size(), c.orderSize);
    }
}

TEST (PresetBodies, PadsPresetKeepsItsChordsAndLatch)
{
    const KWChordList16 pads { chordAt (0, 48), chordAt (5, 50) };
    const auto element = KWPresetBodies::writePadsPreset (false, pads);
    ASSERT_TRUE (element->hasTagName ("PadPreset"));
    EXPECT_EQ (element->getStringAttribute ("lockPadsToTempo"), "0");
    EXPECT_NE (element->getChildByName ("PadsState"), nullptr);

    // Starts opposite to the stored value, so the check below proves that the reader wrote it.
    bool lock = true;
    KWChordList16 read;
    ASSERT_TRUE (KWPresetBodies::readPadsPreset (*element, lock, read));
    EXPECT_FALSE (lock);
    ASSERT_EQ (read.size(), 2u);
    EXPECT_EQ (read[1].firstStep, 5);
    EXPECT_EQ (read[1].note, 50);

    // With no PadsState child the reader returns false and leaves the caller's chords alone, yet
    // it still sets the lock. The lock enters as false from the read above and comes out true, the
    // default for a missing attribute.
    KWChordList16 untouched { chordAt (3, 70) };
    EXPECT_FALSE (KWPresetBodies::readPadsPreset (juce::XmlElement ("PadPreset"), lock, untouched));
    EXPECT_TRUE (lock);
    ASSERT_EQ (untouched.size(), 1u);
    EXPECT_EQ (untouched[0].note, 70);
}

// Runs the full chain of capture, write and read on a model where only some values were changed,
// so the rest show what an untouched model yields.
TEST (PresetBodies, CapturedSequencerReadsBackAsTheModelHeldIt)
{
    KWUndoManager undo;
    KWSequencerModel model (undo);
    model.steps.setValue (24, 1);
    model.activeRange.setValue ({ 4, 19 }, 1);
    model.rhythmicPreset.setValue (12, 1);
    // The model's infinityCycles ends up in the preset as infinitySteps.
    model.infinityCycles.setValue (3, 1);
    model.humanChords.setValue ({ chordAt (2, 67) }, 1);

    const auto read = KWPresetBodies::readSequencerPreset (*KWPresetBodies::writeSequencerPreset (KWPresetBodies::captureSequencer (model)));

    // False comes from the model, since the reader would return true had the attribute been
    // missing. The note preset of 3 below tells the same way, against a fallback of -1.
    EXPECT_FALSE (read.sequencerEnabled);
    EXPECT_EQ (read.steps, 24);
    EXPECT_EQ (read.activeRange, juce::Range<int> (4, 19));
    EXPECT_EQ (read.stepLength, KWNoteLength::sixteenth);
    EXPECT_EQ (read.rhythmicPreset, 12);
    EXPECT_EQ (read.noteProgression, KWNoteProgression());
    EXPECT_EQ (read.notePreset, 3);
    EXPECT_EQ (read.infinitySteps, 3);
    EXPECT_TRUE (read.zadurOzazid.empty());
    ASSERT_EQ (read.humanChords.size(), 1u);
    EXPECT_EQ (read.humanChords[0].note, 67);
}

} // namespace KWPresetBodiesTests
