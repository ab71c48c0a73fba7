#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "processor/presets/KWPresetsChange.h"
#include "processor/presets/KWPresetsContents.h"
#include "processor/presets/KWPresetsJournal.h"

/** Shorthands for the changes one instance makes (KWPresetsChange): as the journal entry that
    carries one, and as the function on the lists that the presets file's update takes.

    Any thread that may allocate; never the audio thread.
*/
class KWPresetsChanges
{
public:
    using Contents = KWPresetsContents;
    using Change = std::function<void (Contents&)>;
    using Operation = KWPresetsChange::Operation;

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

    /** The function that makes the change. */
    static Change functionOf (const KWPresetsChange& change);

    //==============================================================================================
    // Journal entries for one save, delete or slot binding.
    static KWPresetsJournal::Entry entry (Operation operation, const KWSessionPreset& preset);
    /** For a bind, padIndex is the slot given; the preset names the file's copy as it was. */
    static KWPresetsJournal::Entry entry (Operation operation, const KWSequencerPreset& preset, int padIndex = KWSequencerPreset::noPad);
    static KWPresetsJournal::Entry entry (Operation operation, const KWPadsPreset& preset);
    static KWPresetsJournal::Entry entry (Operation operation, const KWRhythmicPreset& preset);
    /** The entry's change as a function; nothing for an entry whose change was not read. */
    static Change changeFor (const KWPresetsJournal::Entry& entry);

    static bool sameBody (const std::shared_ptr<juce::XmlElement>& a, const std::shared_ptr<juce::XmlElement>& b)
    {
        return KWPresetsChange::sameBody (a, b);
    }
};
