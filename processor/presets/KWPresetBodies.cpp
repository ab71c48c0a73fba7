/*
 * Turns sequencer and pads settings into XML elements and back, with a plain contents struct
 * standing between the live sequencer model and its stored form. Saving captures the model into
 * the struct and then writes that; loading fills a fresh struct and leaves applying it to the
 * caller. The writers store values as given, while the sequencer reader limits numbers such as the
 * step count, so edited text is dealt with on loading. Attribute and child names tie each writer
 * to its reader and must change in both.
 */
#include "processor/presets/KWPresetBodies.h"

#include "core/KWChordAttributes.h"
#include "core/KWFactoryTables.h"
#include "core/KWSequencerModel.h"
#include "core/KWValueCodecs.h"

namespace KWPresetBodies
{
namespace
{
    // The value of missing is used only when the attribute is absent. Text that is present goes
    // through parseInteger whatever it holds, so callers still limit or check the result.
    int readInt (const juce::XmlElement& element, const char* name, int missing)
    {
        return element.hasAttribute (name) ? parseInteger (element.getStringAttribute (name)) : missing;
    }
} // namespace

// The values are copied one after another, not as a single snapshot, so a setting changed between
// two reads would give a mix of old and new.
KWSequencerPresetContents captureSequencer (const KWSequencerModel& model)
{
    KWSequencerPresetContents c;
    c.sequencerEnabled = model.enabled.getValue();
    c.globalOctave = model.globalOctave.getValue();
    c.activeRange = model.activeRange.getValue();
    c.steps = model.steps.getValue();
    c.linear = model.linear.getValue();
    c.stepLength = model.noteLength.getValue();
    c.rhythmicPreset = model.rhythmicPreset.getValue();
    c.noteProgression = model.noteProgression.getValue();
    c.notePreset = model.notePreset.getValue();
    c.chordsCount = model.chordsCount.getValue();
    c.infinityEnabled = model.infinityEnabled.getValue();
    c.infinitySteps = model.infinityCycles.getValue();
    c.robotEnabled = model.robotEnabled.getValue();
    c.zadurOzazid = model.zadurOzazid.getValue();
    c.humanEnabled = model.humanEnabled.getValue();
    c.humanChords = model.humanChords.getValue();
    return c;
}

std::unique_ptr<juce::XmlElement> writeSequencerPreset (const KWSequencerPresetContents& c)
{
    auto element = std::make_unique<juce::XmlElement> ("SequencerPreset");
    element->setAttribute ("sequencerEnabled", c.sequencerEnabled ? 1 : 0);
    element->setAttribute ("globalOctave", c.globalOctave);
    element->setAttribute ("activeRangeMin", c.activeRange.getStart());
    element->setAttribute ("activeRangeMax", c.activeRange.getEnd());
    element->setAttribute ("steps", c.steps);
    element->setAttribute ("linear", c.linear ? 1 : 0);
    // Stored as the enum's number: reordering KWNoteLength would change the meaning of presets
    // already saved.
    element->setAttribute ("stepLength", (int) c.stepLength);
    element->setAttribute ("rhythmicPreset", c.rhythmicPreset);
    element->setAttribute ("enabledNotes", bitsetToString (c.noteProgression.notes));
    element->setAttribute ("noteProgression", intListToString (c.noteProgression.order));
    element->setAttribute ("noteProgressionRandomize", c.noteProgression.randomize ? 1 : 0);
    element->setAttribute ("notePreset", c.notePreset);
    element->setAttribute ("chordsCount", c.chordsCount);
    element->setAttribute ("infinityEnabled", c.infinityEnabled ? 1 : 0);
    element->setAttribute ("infinitySteps", c.infinitySteps);
    element->setAttribute ("robotEnabled", c.robotEnabled ? 1 : 0);
    element->setAttribute ("humanEnabled", c.humanEnabled ? 1 : 0);

    writeChordList (c.zadurOzazid, *element->createNewChildElement ("zadurOzazidState"));
    writeChordList (c.humanChords, *element->createNewChildElement ("humanChordsState"));
    return element;
}

KWSequencerPresetContents readSequencerPreset (const juce::XmlElement& e)
{
    KWSequencerPresetContents c;
    c.sequencerEnabled = e.getBoolAttribute ("sequencerEnabled", true);
    c.globalOctave = juce::jlimit (-2, 2, readInt (e, "globalOctave", 0));
    // Read before the active range, which depends on it. The lower limit of 1 keeps c.steps - 1 at
    // 0 or more, so the limits passed to jlimit below stay in order.
    c.steps = juce::jlimit (1, 64, readInt (e, "steps", 0));

    const auto start = juce::jlimit (0, c.steps - 1, readInt (e, "activeRangeMin", 0));
    const auto end = juce::jlimit (0, c.steps - 1, readInt (e, "activeRangeMax", c.steps - 1));
    // Both ends are step indices, the end being the last active step and not one past it. With 8
    // steps, a stored 6 and 20 give 6..7, and a reversed 6 and 3 give 6..6.
    c.activeRange = juce::Range<int> (start, juce::jmax (start, end));

    c.linear = e.getBoolAttribute ("linear", false);

    const auto stepLength = readInt (e, "stepLength", 7);
    // Checked before the cast, so the enum never holds a number outside 0..11. A bad value falls
    // back to 7 and is not moved to the nearest limit: 12 gives 7, not 11.
    c.stepLength = (KWNoteLength) (stepLength >= 0 && stepLength <= 11 ? stepLength : 7);

    c.rhythmicPreset = readInt (e, "rhythmicPreset", 0);
    c.noteProgression.notes = bitsetFromString (e.getStringAttribute ("enabledNotes"), std::bitset<12>());
    c.noteProgression.order = noteOrderFromString (e.getStringAttribute ("noteProgression"));
    c.noteProgression.randomize = e.getBoolAttribute ("noteProgressionRandomize", false);

    const auto notePreset = readInt (e, "notePreset", -1);
    // An index outside the factory table becomes -1, since limiting it would silently select a
    // different preset.
    c.notePreset = notePreset >= -1 && notePreset < numFactoryNotePresets ? notePreset : -1;

    c.chordsCount = juce::jlimit (1, 16, readInt (e, "chordsCount", 4));
    c.infinityEnabled = e.getBoolAttribute ("infinityEnabled", false);
    c.infinitySteps = juce::jlimit (1, 16, readInt (e, "infinitySteps", 1));
    c.robotEnabled = e.getBoolAttribute ("robotEnabled", true);
    c.humanEnabled = e.getBoolAttribute ("humanEnabled", true);

    if (auto* robot = e.getChildByName ("zadurOzazidState"))
        readChordList (c.zadurOzazid, *robot);

    if (auto* human = e.getChildByName ("humanChordsState"))
        readChordList (c.humanChords, *human);

    return c;
}

std::unique_ptr<juce::XmlElement> writePadsPreset (bool lockPadsToTempo, const KWChordList16& padChords)
{
    auto element = std::make_unique<juce::XmlElement> ("PadPreset");
    element->setAttribute ("lockPadsToTempo", lockPadsToTempo ? 1 : 0);
    writeChordList (padChords, *element->createNewChildElement ("PadsState"));
    return element;
}

// The lock flag is assigned before the child is looked for, so it changes even when the result is
// false; only padChords is left alone then.
bool readPadsPreset (const juce::XmlElement& element, bool& lockPadsToTempo, KWChordList16& padChords)
{
    lockPadsToTempo = element.getBoolAttribute ("lockPadsToTempo", true);

    if (auto* pads = element.getChildByName ("PadsState"))
    {
        readChordList (padChords, *pads);
        return true;
    }

    return false;
}
} // namespace KWPresetBodies
