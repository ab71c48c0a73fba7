/*
 * Builds preset changes in the two forms their users need: a function that edits the lists, and a
 * journal entry that carries the change as data. Both wrap the same KWPresetsChange, so an entry
 * turned back into a function by changeFor acts just like one made directly. Nothing is edited
 * here; the lists change only when a returned function is called.
 */
#include "processor/presets/KWPresetsChanges.h"

namespace
{
// The preset is taken by value and moved into the change, so any of the four kinds converts to the
// variant at the call. Only the change is set; the entry's other members stay as constructed.
KWPresetsJournal::Entry entryOf (KWPresetsChange::Operation operation, KWPresetsChange::Preset preset, int slot = KWSequencerPreset::noPad)
{
    KWPresetsJournal::Entry entry;
    entry.change = KWPresetsChange { operation, std::move (preset), slot };
    return entry;
}
} // namespace

KWPresetsChanges::Change KWPresetsChanges::functionOf (const KWPresetsChange& change)
{
    // The change is captured by copy, so the function may outlive the argument. The XML body is
    // still shared with the caller's preset, not duplicated.
    return [change] (Contents& c)
    { change.apply (c); };
}

KWPresetsChanges::Change KWPresetsChanges::addSession (const KWSessionPreset& preset)
{
    return functionOf ({ Operation::add, preset });
}

KWPresetsChanges::Change KWPresetsChanges::removeSession (const KWSessionPreset& preset)
{
    return functionOf ({ Operation::remove, preset });
}

KWPresetsChanges::Change KWPresetsChanges::addSequencer (const KWSequencerPreset& preset)
{
    // No slot is given because an add does not use it: the preset is appended with the padIndex it
    // already carries.
    return functionOf ({ Operation::add, preset });
}

KWPresetsChanges::Change KWPresetsChanges::removeSequencer (const KWSequencerPreset& preset)
{
    return functionOf ({ Operation::remove, preset });
}

KWPresetsChanges::Change KWPresetsChanges::setSequencerPadIndex (const KWSequencerPreset& preset, int padIndex)
{
    return functionOf ({ Operation::bind, preset, padIndex });
}

KWPresetsChanges::Change KWPresetsChanges::addPads (const KWPadsPreset& preset)
{
    return functionOf ({ Operation::add, preset });
}

KWPresetsChanges::Change KWPresetsChanges::removePads (const KWPadsPreset& preset)
{
    return functionOf ({ Operation::remove, preset });
}

KWPresetsChanges::Change KWPresetsChanges::addRhythm (const KWRhythmicPreset& preset)
{
    return functionOf ({ Operation::add, preset });
}

KWPresetsChanges::Change KWPresetsChanges::removeRhythm (const KWRhythmicPreset& preset)
{
    return functionOf ({ Operation::remove, preset });
}

//==================================================================================================
KWPresetsJournal::Entry KWPresetsChanges::entry (Operation operation, const KWSessionPreset& preset)
{
    return entryOf (operation, preset);
}

KWPresetsJournal::Entry KWPresetsChanges::entry (Operation operation, const KWSequencerPreset& preset, int padIndex)
{
    // The slot matters only to a bind; for an add or a remove it is carried along but apply
    // ignores it.
    return entryOf (operation, preset, padIndex);
}

KWPresetsJournal::Entry KWPresetsChanges::entry (Operation operation, const KWPadsPreset& preset)
{
    return entryOf (operation, preset);
}

KWPresetsJournal::Entry KWPresetsChanges::entry (Operation operation, const KWRhythmicPreset& preset)
{
    return entryOf (operation, preset);
}

KWPresetsChanges::Change KWPresetsChanges::changeFor (const KWPresetsJournal::Entry& entry)
{
    // The empty function must be tested before use, as calling an empty std::function throws
    // std::bad_function_call.
    return entry.change.has_value() ? functionOf (*entry.change) : Change();
}
