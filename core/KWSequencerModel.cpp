/*
 * Fills the sequencer model's values with their defaults and edits its chord lists. An edit takes
 * a copy of a list with getValue, changes the copy and hands it back through setValue, so a
 * refused edit leaves the stored list as it was. The flag passed to setValue decides whether the
 * change can be undone: resets and chord entry ask for undo, pattern rotation only notifies. The
 * constructor must first give the values their undo manager.
 */
#include "core/KWSequencerModel.h"

#include "core/KWStepSequence.h"

#include <algorithm>

namespace
{
using KWWriteFlags::notifyAndUndo;
using KWWriteFlags::notifyOnly;
constexpr int numPads = 16;
} // namespace

KWSequencerModel::KWSequencerModel (KWUndoManager& undo)
    : undoManager (&undo)
{
    enabled.undoManager = &undo;
    globalOctave.undoManager = &undo;
    steps.undoManager = &undo;
    noteLength.undoManager = &undo;
    linear.undoManager = &undo;
    noteProgression.undoManager = &undo;
    notePreset.undoManager = &undo;
    chordsCount.undoManager = &undo;
    infinityEnabled.undoManager = &undo;
    infinityCycles.undoManager = &undo;
    activeRange.undoManager = &undo;
    robotEnabled.undoManager = &undo;
    zadurOzazid.undoManager = &undo;
    humanEnabled.undoManager = &undo;
    humanChords.undoManager = &undo;
    padChords.undoManager = &undo;
    lockPadsToTempo.undoManager = &undo;
}

void KWSequencerModel::resetToDefaults()
{
    // Has to be declared before the writes and live to the closing brace, since its scope is what
    // joins them into one undo step.
    const KWUndoManager::ScopedTransaction transaction (*undoManager);

    enabled.setValue (false, notifyAndUndo);
    globalOctave.setValue (0, notifyAndUndo);
    steps.setValue (32, notifyAndUndo);
    noteLength.setValue (KWNoteLength::sixteenth, notifyAndUndo);
    linear.setValue (false, notifyAndUndo);
    // The undo flag has no effect on this member, so undoing a reset leaves the rhythm at 8.
    rhythmicPreset.setValue (8, notifyAndUndo);

    noteProgression.setValue (KWNoteProgression(), notifyAndUndo);

    notePreset.setValue (3, notifyAndUndo);
    chordsCount.setValue (4, notifyAndUndo);
    infinityEnabled.setValue (false, notifyAndUndo);
    infinityCycles.setValue (1, notifyAndUndo);
    // The end is inclusive: 0 to 31 covers the 32 steps set above.
    activeRange.setValue (juce::Range<int> (0, 31), notifyAndUndo);
    robotEnabled.setValue (true, notifyAndUndo);
    zadurOzazid.setValue ({}, notifyAndUndo);
    humanEnabled.setValue (true, notifyAndUndo);
    humanChords.setValue ({}, notifyAndUndo);
    padChords.setValue ({}, notifyAndUndo);
    lockPadsToTempo.setValue (true, notifyAndUndo);
}

void KWSequencerModel::shiftPatternsRight()
{
    shiftPatterns (1);
}

void KWSequencerModel::shiftPatternsLeft()
{
    shiftPatterns (-1);
}

void KWSequencerModel::shiftPatterns (int delta)
{
    const auto numSteps = steps.getValue();

    // A damaged state can hold any step count; the rotation divides by it.
    if (numSteps < 1)
        return;

    auto robot = zadurOzazid.getValue();
    KWPattern::shiftChordSteps (robot, numSteps, delta);

    auto human = humanChords.getValue();
    KWPattern::shiftChordSteps (human, numSteps, delta);

    humanChords.setValue (human, notifyOnly);
    zadurOzazid.setValue (robot, notifyOnly);
}

bool KWSequencerModel::addHumanStepChord (KWChord chord, int step)
{
    auto human = humanChords.getValue();

    // The capacity, 64, bounds both the step and the count. The current sequence length is not
    // consulted, so step 40 is accepted in a 32-step sequence, and a second chord on an occupied
    // step is added beside the first.
    if (! juce::isPositiveAndBelow (step, (int) human.capacity()) || human.size() >= human.capacity())
        return false;

    chord.firstStep = (std::uint8_t) step;
    chord.steps = 1;
    human.push_back (chord);
    humanChords.setValue (human, notifyAndUndo);
    return true;
}

bool KWSequencerModel::setPadChord (KWChord& chord, int pad)
{
    if (! juce::isPositiveAndBelow (pad, numPads))
        return false;

    auto pads = padChords.getValue();
    // Changes the caller's chord too, even when a full list then makes the call return false.
    chord.firstStep = (std::uint8_t) pad;

    // Looked up by pad number because list order is entry order: after pads 9 and 2 are set, pad 9
    // sits at index 0.
    auto existing = std::find_if (pads.begin(), pads.end(), [pad] (const KWChord& c)
                                  { return c.firstStep == pad; });

    if (existing != pads.end())
        *existing = chord;
    else if (pads.size() < pads.capacity())
        pads.push_back (chord);
    else
        return false;

    padChords.setValue (pads, notifyAndUndo);
    return true;
}
