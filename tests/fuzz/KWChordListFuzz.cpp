// The chord and chord-list readers with arbitrary XML: every chord read names only table rows and
// keys that exist, and writes back to attributes that read as the same chord.

#include "FuzzSupport.h"
#include "core/KWSafeXml.h"

#include "core/KWChordAttributes.h"
#include "core/KWTheoryTables.h"

namespace
{
juce::String attributesOf (const KWChord& chord)
{
    juce::XmlElement element ("chord");
    writeChordAttributes (chord, element);
    return element.toString();
}

// Range checks come first, then a round trip through attributes. The first rule broken aborts the
// process, with the chord and the source text in the report.
void checkChord (const KWChord& chord, const juce::String& source)
{
    const auto fail = [&] (const char* what)
    { FuzzSupport::fail (what, attributesOf (chord) + "\nfrom:\n" + source); };

    if (chord.root >= numNoteNames)
        fail ("chord root is not a row of noteNames");
    if (chord.scale >= numScales)
        fail ("chord scale is not a row of scaleTable");
    if (chord.chord >= numChordTypes)
        fail ("chord type is not a row of chordTypeTable");
    // Enum values are compared as integers, because a value read from text could lie beyond the
    // last enumerator.
    if ((int) chord.arpeggiatorNoteLength >= numNoteLengths)
        fail ("arpeggiator note length is not a row of noteLengthNames");
    if ((int) chord.arpeggiatorMode >= numArpeggiatorModes)
        fail ("arpeggiator mode is not a row of arpeggiatorModeNames");
    if ((int) chord.mode > (int) KWChordMode::sync)
        fail ("chord mode out of range");
    if (chord.note > 127)
        fail ("chord note is not a MIDI key");

    for (int v = 0; v < KWChord::numVoices; ++v)
    {
        const auto voice = (std::size_t) v;
        // The none value itself is allowed, so the comparison is strictly greater.
        if (chord.syncTimings[voice] > KWChord::noSyncTiming)
            fail ("sync timing is not a row of noteLengthNames nor the none value");
        if (chord.inversions[voice].octave < -1 || chord.inversions[voice].octave > 1)
            fail ("inversion octave out of range");
        if (chord.velocities[voice] > 127)
            fail ("velocity out of range");
    }

    // Reads into a fresh chord, so nothing from the original can hide an attribute that was lost
    // on the way.
    KWChord again;
    juce::XmlElement written ("chord");
    writeChordAttributes (chord, written);
    readChordAttributes (again, written, 0);

    if (attributesOf (again) != attributesOf (chord))
        FuzzSupport::fail ("chord does not read back", attributesOf (chord) + "\nread back:\n" + attributesOf (again));
}

// Runs for both list types on the same document, so one input tests two capacities.
template <typename List>
void checkList (const juce::XmlElement& container, const juce::String& source)
{
    List list;
    readChordList (list, container);

    if (list.size() > list.capacity())
        FuzzSupport::fail ("chord list larger than its capacity", source);

    for (const auto& chord : list)
        checkChord (chord, source);

    // Compares the first writing with the second, not with the source: arbitrary XML may be
    // changed by the first reading, but what the writer produced must then stay stable.
    juce::XmlElement written ("list");
    writeChordList (list, written);
    List again;
    readChordList (again, written);
    juce::XmlElement writtenAgain ("list");
    writeChordList (again, writtenAgain);

    if (written.toString() != writtenAgain.toString())
        FuzzSupport::fail ("chord list does not read back", written.toString());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto source = FuzzSupport::textFromBytes (data, size);
    const auto xml = KWSafeXml::parse (source);
    // Text the parser refuses is an ordinary outcome and not a finding, so the run ends here.
    if (xml == nullptr)
        return 0;

    checkList<KWChordList64> (*xml, source);
    checkList<KWChordList16> (*xml, source);

    KWChord chord;
    // The third argument varies between calls: 0 in checkChord, 70 here and -3 for the children.
    // The chord must pass the same checks whichever is given.
    readChordAttributes (chord, *xml, 70);
    checkChord (chord, source);

    // The same chord object is reused for each child, so a field the reader leaves alone keeps its
    // earlier value and is checked again. Text between elements also counts as a child in JUCE, so
    // the reader meets nodes without attributes too.
    for (auto* child : xml->getChildIterator())
    {
        readChordAttributes (chord, *child, -3);
        checkChord (chord, source);
    }

    return 0;
}
