/*
 * Turns the sequencer and dice models into XML attributes and back. Each writer takes the values
 * from the model, and its reader looks up the same names with a fallback and limits for each. The
 * store helpers choose between three outcomes: a missing attribute takes the fallback, an
 * acceptable one is stored, and a refused one leaves the model as it is. Values are applied one by
 * one, so a bad attribute neither undoes those before it nor stops those after it. The order in
 * readSequencer counts, because one fallback comes from a value stored earlier.
 */
#include "processor/KWStateBody.h"

#include "core/KWChordAttributes.h"
#include "core/KWSequencerModel.h"
#include "core/KWStepSequence.h"
#include "core/KWValueCodecs.h"
#include "engine/KWDiceModel.h"

namespace
{
using KWWriteFlags::notifyOnly;

// The dice draw velocities and timings above 127 from ranges that start high (up to 131), and
// every chord holds them in one byte: the loader takes whatever that byte holds.
constexpr int maxVoiceByte = 255;

// The readers change the models only through here, so the write flag is chosen in one place. The
// parameter type comes from the value, not from the argument: a bit set of the wrong size does not
// compile.
template <typename Value>
void store (Value& value, const typename Value::ValueType& newValue)
{
    value.setValue (newValue, notifyOnly);
}

bool readBool (const juce::XmlElement& element, juce::StringRef name, bool fallback)
{
    // JUCE looks at the first character after any spaces: 1, t or y in either case is true and
    // other text is false. The writers' "1" and "0" therefore read back correctly.
    return element.getBoolAttribute (name, fallback);
}

/** Stores the integer when it lies in lowest..highest; otherwise the value stays. */
template <typename Value>
void storeIntIn (Value& value, const juce::XmlElement& element, juce::StringRef name, int fallback, int lowest, int highest)
{
    // The fallback goes through the same check as a value that was read. Out-of-range numbers are
    // refused, not clamped: a globalOctave of 3 with limits -2..2 keeps the current octave instead
    // of becoming 2.
    const auto read = KWStateBody::readInt (element, name, fallback);

    if (read >= lowest && read <= highest)
        store (value, read);
}

/** The same for a one-byte enumeration with highest as its last member. */
template <typename Enum, typename Value>
void storeEnumIn (Value& value, const juce::XmlElement& element, juce::StringRef name, int fallback, int highest)
{
    // The check is made on the int, before the cast. In a one-byte enumeration 256 would wrap to 0
    // and pass for a valid member.
    const auto read = KWStateBody::readInt (element, name, fallback);

    if (read >= 0 && read <= highest)
        store (value, (Enum) read);
}

template <typename Value>
void storeBool (Value& value, const juce::XmlElement& element, juce::StringRef name, bool fallback)
{
    // There is no refusal here: text that is not recognised as true is stored as false.
    store (value, readBool (element, name, fallback));
}

/** A bit set; text with other characters than '0' and '1' leaves the value as it is. */
template <std::size_t N, typename Value>
void storeBits (Value& value, const juce::XmlElement& element, juce::StringRef name)
{
    if (! element.hasAttribute (name))
    {
        // A missing attribute clears the set, unlike malformed text, which keeps the current bits.
        store (value, std::bitset<N>());
        return;
    }

    const auto text = element.getStringAttribute (name);

    // The text is checked before it is converted, because the conversion is handed an empty set,
    // not the current bits, as its second argument.
    if (KWCodecDetail::isBitText (text))
        store (value, bitsetFromString<N> (text, std::bitset<N>()));
}

/** A range read end first; the end becomes the larger of the two. Both must lie in lowest..highest. */
template <typename Value>
void storeRange (Value& value, const juce::XmlElement& element, juce::StringRef minName, int minFallback, juce::StringRef maxName, int maxFallback, int lowest, int highest)
{
    const auto end = KWStateBody::readInt (element, maxName, maxFallback);
    const auto start = KWStateBody::readInt (element, minName, minFallback);

    // Both ends are checked as read, before they are combined, so one bad end refuses the pair and
    // a range is never half applied.
    if (start < lowest || start > highest || end < lowest || end > highest)
        return;

    // With start 90 and end 40 the stored range is 90..90: the start wins and the range is empty.
    store (value, juce::Range<int> (start, juce::jmax (start, end)));
}

/** Five per-voice integers within lowest..highest; missing: five times fallback. */
template <typename Value>
void storeVoices (Value& value, const juce::XmlElement& element, juce::StringRef name, int fallback, int lowest, int highest)
{
    // The fallback skips the limit check below, so callers must pass one that lies within their
    // own limits.
    KWDiceModel::VoiceValues voices;
    voices.fill (fallback);

    if (element.hasAttribute (name))
    {
        voices = voiceValuesFromString (element.getStringAttribute (name));

        // One voice outside the limits refuses all five, so the model never holds a mix of old and
        // new voices.
        for (auto v : voices)
            if (v < lowest || v > highest)
                return;
    }

    store (value, voices);
}

template <typename List>
void storeChordList (KWValue<List, KWUndoManager>& value, const juce::XmlElement& parent, juce::StringRef tag)
{
    // A missing child element keeps the current list; there is no default list as there is for a
    // missing attribute.
    if (auto* child = KWStateBody::findChild (parent, tag))
    {
        // The list is read into a copy and stored once, so the model never shows a half-read list.
        auto list = value.getValue();
        readChordList (list, *child);
        store (value, list);
    }
}

/** The play order: a list of keys 0..11, at most 32 of them; anything else is not a play order. */
bool readOrder (const juce::String& text, KWNoteProgression::Order& order)
{
    const auto values = intListFromString (text);

    // The length is checked before anything is added, so order never receives more than
    // maxOrderSize keys.
    if (values.size() > (size_t) KWNoteProgression::maxOrderSize)
        return false;

    order.clear();

    for (auto key : values)
    {
        // On failure order keeps the keys added so far: "0, 4, 12" would return false with 0 and 4
        // in it. Callers must discard it then.
        if (key < 0 || key > 11)
            return false;

        order.push_back (key);
    }

    return true;
}

void readNoteProgression (KWSequencerModel& sequencer, const juce::XmlElement& element)
{
    // Starts from the current value, so a part that is refused keeps its old content while the
    // other parts still change.
    auto progression = sequencer.noteProgression.getValue();

    if (! element.hasAttribute ("notesTriggered"))
        progression.notes.reset();
    else if (const auto text = element.getStringAttribute ("notesTriggered"); KWCodecDetail::isBitText (text))
        progression.notes = bitsetFromString<12> (text, progression.notes);

    // A separate order is needed because readOrder can fail halfway; the progression takes it over
    // only after success.
    KWNoteProgression::Order order;
    if (! element.hasAttribute ("noteProgression"))
        progression.order.clear();
    else if (readOrder (element.getStringAttribute ("noteProgression"), order))
        progression.order = order;

    progression.randomize = readBool (element, "noteProgressionRandomize", false);

    // Notes, order and randomize belong to one value and are stored together, so nobody sees new
    // notes with an old order.
    store (sequencer.noteProgression, progression);
}
} // namespace

//==================================================================================================
const juce::XmlElement* KWStateBody::findChild (const juce::XmlElement& parent, juce::StringRef tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    // storeChordList relies on this null to leave its list alone.
    return nullptr;
}

int KWStateBody::readInt (const juce::XmlElement& element, juce::StringRef name, int fallback)
{
    // An attribute that is present but empty does not take the fallback. Text that reads as 0
    // still meets the caller's limits: for steps, 0 is below 1 and is refused, while for
    // globalOctave it is stored.
    return element.hasAttribute (name) ? parseInteger (element.getStringAttribute (name)) : fallback;
}

//==================================================================================================
void KWStateBody::writeSequencer (const KWSequencerModel& s, juce::XmlElement& e)
{
    // Both compound values are fetched once, so the attributes written from each of them agree
    // even if another thread changes the model meanwhile.
    const auto progression = s.noteProgression.getValue();
    const auto range = s.activeRange.getValue();

    // Booleans and enumerations are saved as numbers, so the numeric values of the enumeration
    // members are part of the saved format and must not be reordered.
    e.setAttribute ("enabled", (int) s.enabled.getValue());
    e.setAttribute ("globalOctave", s.globalOctave.getValue());
    e.setAttribute ("steps", s.steps.getValue());
    e.setAttribute ("noteLength", (int) s.noteLength.getValue());
    e.setAttribute ("linear", (int) s.linear.getValue());
    e.setAttribute ("rhythmicPreset", s.rhythmicPreset.getValue());
    e.setAttribute ("notesTriggered", bitsetToString (progression.notes));
    e.setAttribute ("noteProgression", intListToString (progression.order));
    e.setAttribute ("noteProgressionRandomize", (int) progression.randomize);
    e.setAttribute ("notePreset", s.notePreset.getValue());
    e.setAttribute ("chordsCount", s.chordsCount.getValue());
    e.setAttribute ("infinityEnabled", (int) s.infinityEnabled.getValue());
    e.setAttribute ("infinityCycles", s.infinityCycles.getValue());
    e.setAttribute ("activeRangeMin", range.getStart());
    e.setAttribute ("activeRangeMax", range.getEnd());
    e.setAttribute ("robotEnabled", (int) s.robotEnabled.getValue());
    e.setAttribute ("humanEnabled", (int) s.humanEnabled.getValue());
    e.setAttribute ("lockPadsToTempo", (int) s.lockPadsToTempo.getValue());

    // Each call appends a new child, which the parent element owns. The element should not already
    // hold these children, since findChild would return the older one when reading.
    writeChordList (s.zadurOzazid.getValue(), *e.createNewChildElement ("ZadurOzazidState"));
    writeChordList (s.humanChords.getValue(), *e.createNewChildElement ("HumanChordsState"));
    writeChordList (s.padChords.getValue(), *e.createNewChildElement ("PadsState"));
}

void KWStateBody::readSequencer (KWSequencerModel& s, const juce::XmlElement& e, int numUserRhythms)
{
    storeBool (s.enabled, e, "enabled", false);
    storeIntIn (s.globalOctave, e, "globalOctave", 0, -2, 2);
    // Must be stored before activeRange is read, which takes its default end from this value.
    storeIntIn (s.steps, e, "steps", 32, 1, KWStepSequence::numSteps);
    storeEnumIn<KWNoteLength> (s.noteLength, e, "noteLength", 3, 11);
    storeBool (s.linear, e, "linear", true);
    // The highest index depends on the user rhythms held now: 17 with none, 20 with three. They
    // must be loaded before this call, or a preset that names one is refused. A negative count is
    // treated as none.
    storeIntIn (s.rhythmicPreset, e, "rhythmicPreset", 0, 0, numFactoryRhythms + juce::jmax (0, numUserRhythms) - 1);
    readNoteProgression (s, e);
    storeIntIn (s.notePreset, e, "notePreset", -1, -1, 17);
    storeIntIn (s.chordsCount, e, "chordsCount", 4, 1, 16);
    // Read as a number, not through readBool, so any nonzero value such as 2 turns it on.
    store (s.infinityEnabled, readInt (e, "infinityEnabled", 0) != 0);
    storeIntIn (s.infinityCycles, e, "infinityCycles", 4, 1, 16);
    // With steps at 16 and no activeRangeMax, the end becomes 15. If steps was refused, the
    // model's current count is used. An end that is present is checked against the full numSteps
    // instead.
    storeRange (s.activeRange, e, "activeRangeMin", 0, "activeRangeMax", s.steps.getValue() - 1, 0, KWStepSequence::numSteps - 1);
    storeBool (s.robotEnabled, e, "robotEnabled", true);
    storeBool (s.humanEnabled, e, "humanEnabled", true);
    storeBool (s.lockPadsToTempo, e, "lockPadsToTempo", true);

    storeChordList (s.zadurOzazid, e, "ZadurOzazidState");
    storeChordList (s.humanChords, e, "HumanChordsState");
    storeChordList (s.padChords, e, "PadsState");
}

//==================================================================================================
void KWStateBody::writeDice (const KWDiceModel& d, juce::XmlElement& e)
{
    // Each range is fetched once, so its minimum and maximum come from the same moment.
    const auto velocityRange = d.velocityRange.getValue();
    const auto timingRange = d.timingRange.getValue();
    const auto syncTimingRange = d.syncTimingRange.getValue();

    e.setAttribute ("root", d.root.getValue());
    e.setAttribute ("rootTrigger", (int) d.rootTrigger.getValue());
    e.setAttribute ("rootsTriggered", bitsetToString (d.rootsTriggered.getValue()));
    e.setAttribute ("scale", d.scale.getValue());
    e.setAttribute ("scaleTrigger", (int) d.scaleTrigger.getValue());
    e.setAttribute ("scalesTriggered", bitsetToString (d.scalesTriggered.getValue()));
    e.setAttribute ("chord", d.chord.getValue());
    e.setAttribute ("chordTrigger", (int) d.chordTrigger.getValue());
    e.setAttribute ("chordsTriggered", bitsetToString (d.chordsTriggered.getValue()));
    e.setAttribute ("inversions", inversionPairsToString (d.inversions.getValue()));
    e.setAttribute ("inversionsInfinity", (int) d.inversionsInfinity.getValue());
    e.setAttribute ("inversionsLock", (int) d.inversionsLock.getValue());
    e.setAttribute ("velocityRangeMin", velocityRange.getStart());
    e.setAttribute ("velocityRangeMax", velocityRange.getEnd());
    e.setAttribute ("velocities", voiceValuesToString (d.velocities.getValue()));
    e.setAttribute ("velocitiesInfinity", (int) d.velocitiesInfinity.getValue());
    e.setAttribute ("velocitiesLock", (int) d.velocitiesLock.getValue());
    e.setAttribute ("chordMode", (int) d.chordMode.getValue());
    e.setAttribute ("timingRangeMin", timingRange.getStart());
    e.setAttribute ("timingRangeMax", timingRange.getEnd());
    e.setAttribute ("timings", voiceValuesToString (d.timings.getValue()));
    e.setAttribute ("timingsInfinity", (int) d.timingsInfinity.getValue());
    e.setAttribute ("timingsLock", (int) d.timingsLock.getValue());
    e.setAttribute ("arpeggiatorMode", (int) d.arpeggiatorMode.getValue());
    e.setAttribute ("arpeggiatorModeInfinity", (int) d.arpeggiatorModeInfinity.getValue());
    e.setAttribute ("arpeggiatorNoteLength", (int) d.arpeggiatorNoteLength.getValue());
    e.setAttribute ("arpeggiatorNoteLengthTriggered", bitsetToString (d.arpeggiatorNoteLengthTriggered.getValue()));
    e.setAttribute ("arpeggiatorNoteLengthTrigger", (int) d.arpeggiatorNoteLengthTrigger.getValue());
    e.setAttribute ("arpeggiatorSwing", d.arpeggiatorSwing.getValue());
    e.setAttribute ("syncTimingRangeMin", syncTimingRange.getStart());
    e.setAttribute ("syncTimingRangeMax", syncTimingRange.getEnd());
    e.setAttribute ("syncTimings", voiceValuesToString (d.syncTimings.getValue()));
    e.setAttribute ("syncTimingsInfinity", (int) d.syncTimingsInfinity.getValue());
    e.setAttribute ("syncTimingsLock", (int) d.syncTimingsLock.getValue());
    e.setAttribute ("absoluteChordRoot", (int) d.absoluteChordRoot.getValue());
}

void KWStateBody::readDice (KWDiceModel& d, const juce::XmlElement& e)
{
    storeIntIn (d.root, e, "root", 0, 0, 11);
    storeBool (d.rootTrigger, e, "rootTrigger", false);
    // The size of each bit set is one more than the highest index allowed for the matching single
    // choice: 12 roots for 0..11, 42 scales for 0..41 and 52 chords for 0..51. Change them
    // together, in the writer's types as well.
    storeBits<12> (d.rootsTriggered, e, "rootsTriggered");
    storeIntIn (d.scale, e, "scale", 0, 0, 41);
    storeBool (d.scaleTrigger, e, "scaleTrigger", false);
    storeBits<42> (d.scalesTriggered, e, "scalesTriggered");
    storeIntIn (d.chord, e, "chord", 0, 0, 51);
    storeBool (d.chordTrigger, e, "chordTrigger", false);
    storeBits<52> (d.chordsTriggered, e, "chordsTriggered");

    {
        // Stays all zero when the attribute is missing, which passes the check below and is
        // stored.
        KWDiceModel::Inversions inversions {};

        if (e.hasAttribute ("inversions"))
            inversions = inversionPairsFromString (e.getStringAttribute ("inversions"));

        // Only the second number of each pair is checked here, and one outside -1..1 refuses the
        // inversions of every voice.
        const auto valid = std::all_of (inversions.begin(), inversions.end(), [] (const auto& voice)
                                        { return voice.second >= -1 && voice.second <= 1; });
        if (valid)
            store (d.inversions, inversions);
    }

    storeBool (d.inversionsInfinity, e, "inversionsInfinity", false);
    storeBool (d.inversionsLock, e, "inversionsLock", false);
    storeRange (d.velocityRange, e, "velocityRangeMin", 0, "velocityRangeMax", 100, 0, 127);
    // The voices have a wider limit than the range above: a velocity of 131 is kept, while 300
    // refuses all five.
    storeVoices (d.velocities, e, "velocities", 0, 0, maxVoiceByte);
    storeBool (d.velocitiesInfinity, e, "velocitiesInfinity", false);
    storeBool (d.velocitiesLock, e, "velocitiesLock", false);
    storeEnumIn<KWChordMode> (d.chordMode, e, "chordMode", 1, 2);
    storeRange (d.timingRange, e, "timingRangeMin", 0, "timingRangeMax", 0, 0, 127);
    storeVoices (d.timings, e, "timings", 0, 0, maxVoiceByte);
    storeBool (d.timingsInfinity, e, "timingsInfinity", false);
    storeBool (d.timingsLock, e, "timingsLock", false);
    storeEnumIn<KWArpeggiatorMode> (d.arpeggiatorMode, e, "arpeggiatorMode", 0, 5);
    storeBool (d.arpeggiatorModeInfinity, e, "arpeggiatorModeInfinity", false);
    storeEnumIn<KWNoteLength> (d.arpeggiatorNoteLength, e, "arpeggiatorNoteLength", 7, 11);
    storeBits<12> (d.arpeggiatorNoteLengthTriggered, e, "arpeggiatorNoteLengthTriggered");
    storeBool (d.arpeggiatorNoteLengthTrigger, e, "arpeggiatorNoteLengthTrigger", false);
    storeIntIn (d.arpeggiatorSwing, e, "arpeggiatorSwing", 0, 0, 127);
    // Each end has its own default, so a saved maximum of 2 without a minimum gives start 3 and
    // end 3, an empty range.
    storeRange (d.syncTimingRange, e, "syncTimingRangeMin", 3, "syncTimingRangeMax", 12, 0, 12);
    // The limit here is 12, as for the range above, not the byte limit of the other voice values.
    storeVoices (d.syncTimings, e, "syncTimings", 0, 0, 12);
    storeBool (d.syncTimingsInfinity, e, "syncTimingsInfinity", false);
    storeBool (d.syncTimingsLock, e, "syncTimingsLock", false);
    storeBool (d.absoluteChordRoot, e, "absoluteChordRoot", false);
}
