/*
 * Pins down how chords and chord lists are stored as XML attributes: the exact text and order
 * written, the defaults for what is missing, and the clamping of what is out of range. readFromXml
 * feeds hand-written XML to the reader, differentChord supplies a chord far from the defaults, and
 * expectSameChord compares the results. The round-trip tests write into an element and read it
 * back, while the others check one direction against literal text. List reading adds a count
 * attribute, limited by the children present and by the list's capacity.
 */
#include <gtest/gtest.h>

#include "core/KWChordAttributes.h"
#include "core/KWValueCodecs.h"

namespace KWChordAttributesTests
{
KWChord readFromXml (const juce::String& xmlText, int defaultFirstStep = 0)
{
    const auto element = juce::parseXML (xmlText);
    // EXPECT is used because ASSERT cannot return from a function that has a result. Malformed XML
    // is thus reported as a failure and the untouched default chord is returned.
    EXPECT_NE (element, nullptr);
    KWChord chord;
    if (element != nullptr)
        readChordAttributes (chord, *element, defaultFirstStep);
    return chord;
}

// Values are chosen to expose mistakes in a round trip. Several sit on the highest value the
// reader accepts (scale 41, chord 51, root 11, firstStep 63), so a limit set one too low would
// show. In the Infinity and Lock pairs of inversions, velocities, timings and syncTimings only one
// flag is set, so swapping the two would show as well.
KWChord differentChord()
{
    KWChord chord;
    // The first number is the enabled flag, the second the octave; the three entries cover the
    // octaves 0, -1 and 1.
    chord.inversions[0] = { 1, 0 };
    chord.inversions[1] = { 1, -1 };
    chord.inversions[4] = { 1, 1 };
    chord.inversionsInfinity = 1;
    chord.velocitiesLock = 1;
    chord.velocities = { { 1, 2, 3, 4, 127 } };
    chord.mode = KWChordMode::sync;
    chord.timings = { { 0, 10, 20, 30, 127 } };
    chord.timingsInfinity = 1;
    chord.arpeggiatorMode = KWArpeggiatorMode::all;
    chord.arpeggiatorModeInfinity = 1;
    chord.arpeggiatorNoteLength = KWNoteLength::sixtyFourth;
    chord.arpeggiatorNoteLengthTrigger = 1;
    chord.arpeggiatorSwing = 99;
    chord.syncTimings = { { 12, 0, 11, 5, 3 } };
    chord.syncTimingsLock = 1;
    chord.firstStep = 63;
    chord.steps = 9;
    chord.note = 127;
    chord.root = 11;
    chord.scale = 41;
    chord.chord = 51;
    chord.absolute = 0;
    return chord;
}

// Compares member by member, so a failure names the field that differs. A field added to KWChord
// has to be added here too, or the round-trip tests will not notice when it is lost.
void expectSameChord (const KWChord& a, const KWChord& b)
{
    for (size_t v = 0; v < 5; ++v)
    {
        SCOPED_TRACE (v);
        EXPECT_EQ (a.inversions[v].enabled, b.inversions[v].enabled);
        EXPECT_EQ (a.inversions[v].octave, b.inversions[v].octave);
    }
    EXPECT_EQ (a.inversionsInfinity, b.inversionsInfinity);
    EXPECT_EQ (a.inversionsLock, b.inversionsLock);
    EXPECT_EQ (a.velocities, b.velocities);
    EXPECT_EQ (a.velocitiesInfinity, b.velocitiesInfinity);
    EXPECT_EQ (a.velocitiesLock, b.velocitiesLock);
    EXPECT_EQ (a.mode, b.mode);
    EXPECT_EQ (a.timings, b.timings);
    EXPECT_EQ (a.timingsInfinity, b.timingsInfinity);
    EXPECT_EQ (a.timingsLock, b.timingsLock);
    EXPECT_EQ (a.arpeggiatorMode, b.arpeggiatorMode);
    EXPECT_EQ (a.arpeggiatorModeInfinity, b.arpeggiatorModeInfinity);
    EXPECT_EQ (a.arpeggiatorNoteLength, b.arpeggiatorNoteLength);
    EXPECT_EQ (a.arpeggiatorNoteLengthTrigger, b.arpeggiatorNoteLengthTrigger);
    EXPECT_EQ (a.arpeggiatorSwing, b.arpeggiatorSwing);
    EXPECT_EQ (a.syncTimings, b.syncTimings);
    EXPECT_EQ (a.syncTimingsInfinity, b.syncTimingsInfinity);
    EXPECT_EQ (a.syncTimingsLock, b.syncTimingsLock);
    EXPECT_EQ (a.firstStep, b.firstStep);
    EXPECT_EQ (a.steps, b.steps);
    EXPECT_EQ (a.note, b.note);
    EXPECT_EQ (a.root, b.root);
    EXPECT_EQ (a.scale, b.scale);
    EXPECT_EQ (a.chord, b.chord);
    EXPECT_EQ (a.absolute, b.absolute);
}

TEST (KWChordAttributes, DefaultChordWritesTwentyFiveAttributesInOrder)
{
    juce::XmlElement element ("chord");
    writeChordAttributes (KWChord(), element);

    // Both the order and the text count. Inversions take ten numbers because each of the five
    // entries writes its enabled flag and then its octave.
    const std::pair<const char*, const char*> expected[] = {
        { "inversions", "0;0;0;0;0;0;0;0;0;0" },
        { "inversionsInfinity", "0" },
        { "inversionsLock", "0" },
        { "velocities", "100;100;100;100;100" },
        { "velocitiesInfinity", "0" },
        { "velocitiesLock", "0" },
        { "mode", "0" },
        { "timings", "0;0;0;0;0" },
        { "timingsInfinity", "0" },
        { "timingsLock", "0" },
        { "arpeggiatorMode", "0" },
        { "arpeggiatorModeInfinity", "0" },
        { "arpeggiatorNoteLength", "5" },
        { "arpeggiatorNoteLengthTrigger", "0" },
        { "arpeggiatorSwing", "0" },
        { "syncTimings", "0;0;0;0;0" },
        { "syncTimingsInfinity", "0" },
        { "syncTimingsLock", "0" },
        { "firstStep", "0" },
        { "steps", "0" },
        { "note", "0" },
        { "root", "0" },
        { "scale", "0" },
        { "chord", "0" },
        { "absolute", "1" },
    };

    // Stops on a wrong count, so the loop below does not go on to compare attributes that are not
    // there.
    ASSERT_EQ (element.getNumAttributes(), 25);
    for (int i = 0; i < 25; ++i)
    {
        SCOPED_TRACE (expected[i].first);
        EXPECT_EQ (element.getAttributeName (i), expected[i].first);
        EXPECT_EQ (element.getAttributeValue (i), expected[i].second);
    }
}

TEST (KWChordAttributes, WrittenChordReadsBackInEveryField)
{
    for (const auto& chord : { KWChord(), differentChord() })
    {
        juce::XmlElement element ("chord");
        writeChordAttributes (chord, element);
        EXPECT_EQ (element.getStringAttribute ("inversions").length() > 0, true);

        KWChord read;
        // The fallback step 17 matches neither chord, whose first steps are 0 and 63, so it would
        // show up if it replaced the written value.
        readChordAttributes (read, element, 17);
        expectSameChord (read, chord);
    }

    juce::XmlElement element ("chord");
    writeChordAttributes (differentChord(), element);
    // Entries 0, 1 and 4 are enabled, giving "1;0", "1;-1" and "1;1"; the untouched entries 2 and
    // 3 give "0;0" each.
    EXPECT_EQ (element.getStringAttribute ("inversions"), "1;0;1;-1;0;0;0;0;1;1");
    EXPECT_EQ (element.getStringAttribute ("syncTimings"), "12;0;11;5;3");
}

TEST (KWChordAttributes, EmptyElementTakesTheSavedChordDefaults)
{
    const auto chord = readFromXml ("<chord/>", 6);

    // Missing attributes do not fall back to the values of a new KWChord. Velocities become 0
    // instead of 100, steps 1 instead of 0 and note 72 instead of 0, so the reader must assign
    // these itself. The first step comes from the caller, here 6.
    KWChord expected;
    expected.velocities = {};
    expected.mode = KWChordMode::time;
    expected.arpeggiatorNoteLength = KWNoteLength::sixteenth;
    expected.firstStep = 6;
    expected.steps = 1;
    expected.note = 72;
    expected.absolute = 1;
    expectSameChord (chord, expected);
}

TEST (KWChordAttributes, AttributeTextIsReadTolerantly)
{
    // The number is cut to eight bits before the range is checked: 300 - 256 = 44, which is in
    // range and stays. A direct clamp would have given 127.
    EXPECT_EQ (readFromXml (R"(<chord note="300"/>)").note, 44);
    EXPECT_EQ (readFromXml (R"(<chord note=" 60x"/>)").note, 60);
    EXPECT_EQ (readFromXml (R"(<chord absolute="yes"/>)").absolute, 1);
    EXPECT_EQ (readFromXml (R"(<chord absolute="0"/>)").absolute, 0);
    EXPECT_EQ (readFromXml (R"(<chord absolute="no"/>)").absolute, 0);
    // Text that is no number and an empty entry both read as 0 but keep their place, so 64 still
    // lands in the fourth slot. The fifth, absent from the text, is 0.
    EXPECT_EQ (readFromXml (R"(<chord velocities="127;abc;;64"/>)").velocities,
               (std::array<std::uint8_t, 5> { { 127, 0, 0, 64, 0 } }));

    // Three numbers make one full pair and a half: the second entry is enabled with octave 0, and
    // the third stays off.
    const auto inverted = readFromXml (R"(<chord inversions="1;-1;1"/>)");
    EXPECT_EQ (inverted.inversions[0].enabled, 1);
    EXPECT_EQ (inverted.inversions[0].octave, -1);
    EXPECT_EQ (inverted.inversions[1].enabled, 1);
    EXPECT_EQ (inverted.inversions[1].octave, 0);
    EXPECT_EQ (inverted.inversions[2].enabled, 0);
}

TEST (KWChordAttributes, OutOfRangeFieldsAreClampedOnRead)
{
    // Each value here lies outside its field's range or on its edge. Note 200 fits in eight bits
    // and so reaches the clamp as 200, ending at 127, unlike the 300 in the test above.
    const auto chord = readFromXml (R"(<chord scale="42" chord="200" arpeggiatorNoteLength="12" mode="3"
        arpeggiatorMode="-1" note="200" root="12" firstStep="64" syncTimings="13;255;12;11;0"
        velocities="128;255;127;0;1" timings="200;0;0;0;0" arpeggiatorSwing="130" inversions="1;2;1;-5;7;255"/>)");

    EXPECT_EQ (chord.scale, 41);
    EXPECT_EQ (chord.chord, 51);
    EXPECT_EQ (chord.arpeggiatorNoteLength, KWNoteLength::sixtyFourth);
    EXPECT_EQ (chord.mode, KWChordMode::sync);
    EXPECT_EQ (chord.arpeggiatorMode, KWArpeggiatorMode::all);
    EXPECT_EQ (chord.note, 127);
    EXPECT_EQ (chord.root, 11);
    EXPECT_EQ (chord.firstStep, 63);
    // 13 and 255 come down to the limit of 12, while 12, 11 and 0 pass unchanged.
    EXPECT_EQ (chord.syncTimings, (std::array<std::uint8_t, 5> { { 12, 12, 12, 11, 0 } }));
    EXPECT_EQ (chord.velocities, (std::array<std::uint8_t, 5> { { 127, 127, 127, 0, 1 } }));
    EXPECT_EQ (chord.timings[0], 127);
    EXPECT_EQ (chord.arpeggiatorSwing, 127);
    EXPECT_EQ (chord.inversions[0].octave, 1);
    EXPECT_EQ (chord.inversions[1].octave, -1);
    // The third pair is "7;255". Any flag above 1 becomes 1, and 255 taken as a signed byte is -1,
    // a legal octave, so it does not end at the upper limit of 1.
    EXPECT_EQ (chord.inversions[2].enabled, 1);
    EXPECT_EQ (chord.inversions[2].octave, -1);
}

TEST (KWChordAttributes, ChordListWritesCountThenChildren)
{
    juce::XmlElement empty ("HumanChordsState");
    writeChordList (KWChordList64(), empty);
    EXPECT_EQ (empty.getStringAttribute ("chordsCount"), "0");
    EXPECT_EQ (empty.getNumChildElements(), 0);

    KWChordList16 pads (2);
    pads[1] = differentChord();
    juce::XmlElement container ("PadsState");
    // A child that is already there must survive and stay first: the two chords are appended after
    // it, at positions 1 and 2 of three.
    container.createNewChildElement ("existing");
    writeChordList (pads, container);
    EXPECT_EQ (container.getStringAttribute ("chordsCount"), "2");
    ASSERT_EQ (container.getNumChildElements(), 3);
    EXPECT_EQ (container.getChildElement (1)->getTagName(), "chord");
    // Note 127 belongs to pads[1], so finding it in the last child shows that the list order is
    // kept.
    EXPECT_EQ (container.getChildElement (2)->getStringAttribute ("note"), "127");
}

TEST (KWChordAttributes, ChordListReadsCountChildrenWithinBounds)
{
    struct Case
    {
        const char* name;
        const char* xml;
        size_t expectedSize;
    };

    // The resulting size is the smaller of chordsCount and the number of children. A count that is
    // missing, negative or not a number is taken as 0, even when children are present.
    const Case cases[] = {
        { "count below the children", R"(<L chordsCount="2"><chord/><chord/><chord/></L>)", 2 },
        { "count zero", R"(<L chordsCount="0"><chord/></L>)", 0 },
        { "count missing", R"(<L><chord/><chord/></L>)", 0 },
        { "count negative", R"(<L chordsCount="-3"><chord/></L>)", 0 },
        { "count above the children", R"(<L chordsCount="5"><chord/><chord/></L>)", 2 },
        { "count not a number", R"(<L chordsCount="many"><chord/></L>)", 0 },
        { "any tag counts", R"(<L chordsCount="2"><other note="9"/><chord/></L>)", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto element = juce::parseXML (c.xml);
        ASSERT_NE (element, nullptr);

        // Starts with seven chords so that a reader which appended, or left the list alone on a
        // count of 0, would end with the wrong size.
        KWChordList64 list (7);
        readChordList (list, *element);
        ASSERT_EQ (list.size(), c.expectedSize);
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ (list[i].firstStep, i) << "an empty child at position i starts on step i";
    }

    // The tag name is ignored but the child's attributes are not: "other" supplies note 9, and the
    // bare chord gets the default of 72.
    const auto tagged = juce::parseXML (R"(<L chordsCount="2"><other note="9"/><chord/></L>)");
    KWChordList16 pads;
    readChordList (pads, *tagged);
    EXPECT_EQ (pads[0].note, 9);
    EXPECT_EQ (pads[1].note, 72);
}

TEST (KWChordAttributes, ChordListCountIsClampedToCapacity)
{
    juce::XmlElement container ("L");
    container.setAttribute ("chordsCount", 100);
    // Count and children agree on 100, so the list's capacity is the only limit left: 64 for one
    // list type and 16 for the other. The surplus children are dropped without an error.
    for (int i = 0; i < 100; ++i)
        container.createNewChildElement ("chord");

    KWChordList64 pattern;
    readChordList (pattern, container);
    EXPECT_EQ (pattern.size(), 64u);
    EXPECT_EQ (pattern.back().firstStep, 63);

    KWChordList16 pads;
    readChordList (pads, container);
    EXPECT_EQ (pads.size(), 16u);
}

TEST (KWChordAttributes, WrittenListReadsBack)
{
    KWChordList64 list;
    list.push_back (differentChord());
    // The default chord is placed second on purpose. Its first step is written as 0, and that must
    // win over the fallback for position 1, which applies only when the attribute is missing.
    list.push_back (KWChord());
    juce::XmlElement container ("ZadurOzazidState");
    writeChordList (list, container);

    KWChordList64 read;
    readChordList (read, container);
    // Has to stop the test on a wrong size, since the lines below index both entries.
    ASSERT_EQ (read.size(), 2u);
    expectSameChord (read[0], list[0]);
    expectSameChord (read[1], list[1]);
}

} // namespace KWChordAttributesTests
