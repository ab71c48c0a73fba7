#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "processor/presets/KWPresetsContents.h"
#include "processor/presets/KWPresetsJournal.h"

/** The changes one instance makes to the presets file's lists: one save, delete or slot binding
    of one preset, as a function on the lists, and as the journal entry that stands for it.

    A delete removes the first preset of the file that holds the same name and body (the file's
    copy of a preset is never the same object as the one held in memory); a binding gives the
    file's copy the slot.

    Any thread that may allocate; never the audio thread.
*/
class KWPresetsChanges
{
public:
    /** The change one instance makes to the lists it finds in the file. */
    using Contents = KWPresetsContents;
    using Change = std::function<void (Contents&)>;
    using Operation = KWPresetsJournal::Entry::Operation;

    static Change addSession (const KWSessionPreset& preset);
    static Change removeSession (const KWSessionPreset& preset);
    static Change addSequencer (const KWSequencerPreset& preset);
    static Change removeSequencer (const KWSequencerPreset& preset);
    /** Gives the file's copy of the preset the slot padIndex. */
    static Change setSequencerPadIndex (const KWSequencerPreset& preset, int padIndex);
    static Change addPads (const KWPadsPreset& preset);
    static Change removePads (const KWPadsPreset& preset);
    static Change addRhythm (const KWRhythmicPreset& preset);
    static Change removeRhythm (const KWRhythmicPreset& preset);

    //==============================================================================================
    // Journal entries for one save, delete or slot binding, and the change each stands for.
    static KWPresetsJournal::Entry entry (Operation operation, const KWSessionPreset& preset);
    /** For a bind, padIndex is the slot given; the preset names the file's copy as it was. */
    static KWPresetsJournal::Entry entry (Operation operation, const KWSequencerPreset& preset, int padIndex = KWSequencerPreset::noPad);
    static KWPresetsJournal::Entry entry (Operation operation, const KWPadsPreset& preset);
    static KWPresetsJournal::Entry entry (Operation operation, const KWRhythmicPreset& preset);
    /** Nothing for an entry that names no section or holds no preset. */
    static Change changeFor (const KWPresetsJournal::Entry& entry);

    /** True when both preset bodies are missing, are one object or hold equivalent XML. */
    static bool sameBody (const std::shared_ptr<juce::XmlElement>& a, const std::shared_ptr<juce::XmlElement>& b);
};
