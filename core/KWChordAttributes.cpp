/*
 * Turns chords and chord lists into XML attributes and back. Writing stores each field as it
 * stands, while reading cuts and limits what it finds, so edited or damaged text still yields a
 * record within the ranges set here. A list is a count on the container plus one child element per
 * chord, and both list sizes share the same two templates. Reading a list sizes it first and then
 * fills each entry through the single-chord reader, which supplies a default for a missing
 * attribute.
 */
#include "core/KWChordAttributes.h"

#include <algorithm>

#include "core/KWTheoryTables.h"
#include "core/KWValueCodecs.h"

namespace
{
// The largest values the reader lets through. They follow the field ranges of KWChord and the last
// values of its enums, so a new chord mode needs maxChordMode raised too, or it would be read back
// as sync.
constexpr int maxFirstStep = 63;
constexpr int maxMidiValue = 127;
constexpr int maxChordMode = 2;
constexpr int maxArpeggiatorMode = numArpeggiatorModes - 1;

// These names are the saved format. Writer and reader share them, and after a rename the attribute
// in existing text would count as missing and its default would be used.
const juce::Identifier inversionsId ("inversions");
const juce::Identifier inversionsInfinityId ("inversionsInfinity");
const juce::Identifier inversionsLockId ("inversionsLock");
const juce::Identifier velocitiesId ("velocities");
const juce::Identifier velocitiesInfinityId ("velocitiesInfinity");
const juce::Identifier velocitiesLockId ("velocitiesLock");
const juce::Identifier modeId ("mode");
const juce::Identifier timingsId ("timings");
const juce::Identifier timingsInfinityId ("timingsInfinity");
const juce::Identifier timingsLockId ("timingsLock");
const juce::Identifier arpeggiatorModeId ("arpeggiatorMode");
const juce::Identifier arpeggiatorModeInfinityId ("arpeggiatorModeInfinity");
const juce::Identifier arpeggiatorNoteLengthId ("arpeggiatorNoteLength");
const juce::Identifier arpeggiatorNoteLengthTriggerId ("arpeggiatorNoteLengthTrigger");
const juce::Identifier arpeggiatorSwingId ("arpeggiatorSwing");
const juce::Identifier syncTimingsId ("syncTimings");
const juce::Identifier syncTimingsInfinityId ("syncTimingsInfinity");
const juce::Identifier syncTimingsLockId ("syncTimingsLock");
const juce::Identifier firstStepId ("firstStep");
const juce::Identifier stepsId ("steps");
const juce::Identifier noteId ("note");
const juce::Identifier rootId ("root");
const juce::Identifier scaleId ("scale");
const juce::Identifier chordId ("chord");
const juce::Identifier absoluteId ("absolute");
const juce::Identifier chordsCountId ("chordsCount");
const char* const chordTag = "chord";

juce::String byteText (std::uint8_t value)
{
    return juce::String ((int) value);
}

/** atoi of the attribute cut to 8 bits, then limited to 0..maximum; `fallback` when missing. */
std::uint8_t readByte (const juce::XmlElement& element, const juce::Identifier& name, int fallback, int maximum)
{
    // The cut comes before the limit, so with a maximum of 127 the text "200" gives 127, "300"
    // gives 44 and "-1" becomes 255, then 127. The fallback is not cut, only limited from above,
    // so a caller must not pass a negative one.
    const auto value = element.hasAttribute (name)
                           ? (int) (std::uint8_t) (parseInteger (element.getStringAttribute (name)) & 0xff)
                           : fallback;
    return (std::uint8_t) std::min (value, maximum);
}

std::uint8_t readFlag (const juce::XmlElement& element, const juce::Identifier& name, bool fallback)
{
    // The fallback counts only when the attribute is missing; one that is present decides by its
    // text. The result is always 0 or 1, whatever byte was written.
    const auto value = element.hasAttribute (name) ? parseFlag (element.getStringAttribute (name)) : fallback;
    return value ? 1 : 0;
}

std::array<std::uint8_t, KWChord::numVoices> readVoiceBytes (const juce::XmlElement& element,
                                                             const juce::Identifier& name,
                                                             int maximum)
{
    // A missing attribute arrives here as empty text, so the decoder, not this function,
    // determines the voices' defaults. Only the upper limit is applied afterwards.
    auto bytes = voiceBytesFromString (element.getStringAttribute (name));
    for (auto& b : bytes)
        b = (std::uint8_t) std::min ((int) b, maximum);
    return bytes;
}

// Expects a container without children: new elements are appended behind existing ones, while the
// reader takes its chords from the front.
template <typename List>
void writeList (const List& list, juce::XmlElement& container)
{
    container.setAttribute (chordsCountId, (int) list.size());

    for (const auto& chord : list)
        writeChordAttributes (chord, *container.createNewChildElement (chordTag));
}

template <typename List>
void readList (List& list, const juce::XmlElement& container)
{
    const auto requested = container.hasAttribute (chordsCountId)
                               ? parseInteger (container.getStringAttribute (chordsCountId))
                               : 0;
    // The count in the text is bounded by the list's capacity and by the children present. With a
    // count of 20 and 18 children, a list of 16 reads 16 chords; a missing, zero or negative count
    // empties the list even if there are children.
    const auto count = juce::jlimit (0, std::min ((int) list.capacity(), container.getNumChildElements()), requested);

    // Entries already in the list are kept by the resize, which is harmless because the chord
    // reader sets every field.
    list.resize ((std::size_t) count);

    auto* child = container.getFirstChildElement();
    // Children are taken in document order, and the position serves as the default first step, so
    // pads saved without one land on 0, 1, 2 and so on.
    for (int i = 0; i < count && child != nullptr; ++i, child = child->getNextElement())
        readChordAttributes (list[(std::size_t) i], *child, i);
}
} // namespace

void writeChordAttributes (const KWChord& chord, juce::XmlElement& element)
{
    element.setAttribute (inversionsId, inversionsToString (chord.inversions));
    element.setAttribute (inversionsInfinityId, byteText (chord.inversionsInfinity));
    element.setAttribute (inversionsLockId, byteText (chord.inversionsLock));
    element.setAttribute (velocitiesId, voiceBytesToString (chord.velocities));
    element.setAttribute (velocitiesInfinityId, byteText (chord.velocitiesInfinity));
    element.setAttribute (velocitiesLockId, byteText (chord.velocitiesLock));
    // Enums are saved as their numbers, so renumbering their values would change the meaning of
    // text already saved.
    element.setAttribute (modeId, byteText ((std::uint8_t) chord.mode));
    element.setAttribute (timingsId, voiceBytesToString (chord.timings));
    element.setAttribute (timingsInfinityId, byteText (chord.timingsInfinity));
    element.setAttribute (timingsLockId, byteText (chord.timingsLock));
    element.setAttribute (arpeggiatorModeId, byteText ((std::uint8_t) chord.arpeggiatorMode));
    element.setAttribute (arpeggiatorModeInfinityId, byteText (chord.arpeggiatorModeInfinity));
    element.setAttribute (arpeggiatorNoteLengthId, byteText ((std::uint8_t) chord.arpeggiatorNoteLength));
    element.setAttribute (arpeggiatorNoteLengthTriggerId, byteText (chord.arpeggiatorNoteLengthTrigger));
    element.setAttribute (arpeggiatorSwingId, byteText (chord.arpeggiatorSwing));
    element.setAttribute (syncTimingsId, voiceBytesToString (chord.syncTimings));
    element.setAttribute (syncTimingsInfinityId, byteText (chord.syncTimingsInfinity));
    element.setAttribute (syncTimingsLockId, byteText (chord.syncTimingsLock));
    element.setAttribute (firstStepId, byteText (chord.firstStep));
    element.setAttribute (stepsId, byteText (chord.steps));
    element.setAttribute (noteId, byteText (chord.note));
    element.setAttribute (rootId, byteText (chord.root));
    element.setAttribute (scaleId, byteText (chord.scale));
    element.setAttribute (chordId, byteText (chord.chord));
    element.setAttribute (absoluteId, byteText (chord.absolute));
}

// Assigns every field, so nothing of the chord's earlier content remains. Some defaults differ
// from those of a new record: mode is time instead of arp, the arpeggio note length a sixteenth
// instead of an eighth, steps 1 and note 72 instead of 0.
void readChordAttributes (KWChord& chord, const juce::XmlElement& element, int defaultFirstStep)
{
    chord.inversions = inversionsFromString (element.getStringAttribute (inversionsId));
    // Keeps the octave shift within one octave either way; a decoded 3 becomes 1.
    for (auto& inversion : chord.inversions)
        inversion.octave = (std::int8_t) juce::jlimit (-1, 1, (int) inversion.octave);

    chord.inversionsInfinity = readFlag (element, inversionsInfinityId, false);
    chord.inversionsLock = readFlag (element, inversionsLockId, false);
    chord.velocities = readVoiceBytes (element, velocitiesId, maxMidiValue);
    chord.velocitiesInfinity = readFlag (element, velocitiesInfinityId, false);
    chord.velocitiesLock = readFlag (element, velocitiesLockId, false);
    // The number is limited before the cast, so the enum holds one of its named values: "9" is
    // read as 2, sync.
    chord.mode = (KWChordMode) readByte (element, modeId, (int) KWChordMode::time, maxChordMode);
    chord.timings = readVoiceBytes (element, timingsId, maxMidiValue);
    chord.timingsInfinity = readFlag (element, timingsInfinityId, false);
    chord.timingsLock = readFlag (element, timingsLockId, false);
    chord.arpeggiatorMode = (KWArpeggiatorMode) readByte (element, arpeggiatorModeId, 0, maxArpeggiatorMode);
    chord.arpeggiatorModeInfinity = readFlag (element, arpeggiatorModeInfinityId, false);
    chord.arpeggiatorNoteLength = (KWNoteLength) readByte (element,
                                                           arpeggiatorNoteLengthId,
                                                           (int) KWNoteLength::sixteenth,
                                                           numNoteLengths - 1);
    chord.arpeggiatorNoteLengthTrigger = readFlag (element, arpeggiatorNoteLengthTriggerId, false);
    chord.arpeggiatorSwing = readByte (element, arpeggiatorSwingId, 0, maxMidiValue);
    // The limit is one past the last note length, so a larger value such as 40 becomes 12 and the
    // voice starts without delay.
    chord.syncTimings = readVoiceBytes (element, syncTimingsId, KWChord::noSyncTiming);
    chord.syncTimingsInfinity = readFlag (element, syncTimingsInfinityId, false);
    chord.syncTimingsLock = readFlag (element, syncTimingsLockId, false);
    // The default is limited at both ends here because readByte limits only the top: a default of
    // -1 would otherwise end up as 255.
    chord.firstStep = readByte (element, firstStepId, juce::jlimit (0, maxFirstStep, defaultFirstStep), maxFirstStep);
    // A byte cannot exceed 255, so this limit changes nothing, and a saved 0 stays 0.
    chord.steps = readByte (element, stepsId, 1, 255);
    chord.note = readByte (element, noteId, 72, maxMidiValue);
    // Root, scale and chord are table rows, so each is held to the last row of its table.
    chord.root = readByte (element, rootId, 0, numNoteNames - 1);
    chord.scale = readByte (element, scaleId, 0, numScales - 1);
    chord.chord = readByte (element, chordId, 0, numChordTypes - 1);
    chord.absolute = readFlag (element, absoluteId, true);
}

void writeChordList (const KWChordList64& list, juce::XmlElement& container)
{
    writeList (list, container);
}

void writeChordList (const KWChordList16& list, juce::XmlElement& container)
{
    writeList (list, container);
}

void readChordList (KWChordList64& list, const juce::XmlElement& container)
{
    readList (list, container);
}

void readChordList (KWChordList16& list, const juce::XmlElement& container)
{
    readList (list, container);
}
