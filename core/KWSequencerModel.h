#pragma once

#include <juce_core/juce_core.h>

#include "core/KWChord.h"
#include "core/KWChordEquality.h"
#include "core/KWUndoManager.h"
#include "core/KWValue.h"

/** The step sequencer and the pads: switches and sizes, the rhythm and key selection the sequence
    generation uses, the generated ("robot") and user ("human") patterns, and the sixteen pad chords.

    A plain aggregate of values that panels, the renderer, the dice, the state and the presets read
    and write directly. Built and destroyed on the message thread; the listeners of every member
    must be gone before the model is destroyed.
*/
class KWSequencerModel
{
public:
    template <typename T>
    using Value = KWValue<T, KWUndoManager>;

    /** Every member but `rhythmicPreset` records its undo steps in `undo`. */
    explicit KWSequencerModel (KWUndoManager& undo);

    Value<bool> enabled { false };
    /** Octave shift -2..2 added to every note the schedulers play. */
    Value<int> globalOctave { 0 };
    /** Length of the sequence in steps, 1..64. */
    Value<int> steps { 32 };
    Value<KWNoteLength> noteLength { KWNoteLength::sixteenth };
    /** A chord starting in either pattern ends the chords still sounding in both. */
    Value<bool> linear { false };
    /** Rhythm of the sequence generation: 0..17 the factory rhythms, 18 + i user rhythm i. Never
        records undo.
    */
    KWValue<int, DummyUndoManager> rhythmicPreset { 8 };
    Value<KWNoteProgression> noteProgression;
    /** Factory note preset the key selection came from; -1 for the user's own selection. */
    Value<int> notePreset { 3 };
    /** Chords the "RANDOM" rhythm generates, 1..16. */
    Value<int> chordsCount { 4 };
    Value<bool> infinityEnabled { false };
    /** Passes through the active range before a re-roll, 1..16. */
    Value<int> infinityCycles { 1 };
    /** First and last step played, both inclusive. */
    Value<juce::Range<int>> activeRange { juce::Range<int> (0, 31) };
    Value<bool> robotEnabled { true };
    /** The generated pattern. */
    Value<KWChordList64> zadurOzazid;
    Value<bool> humanEnabled { true };
    /** The user pattern. */
    Value<KWChordList64> humanChords;
    /** The pad chords; each chord's `firstStep` is its pad number 0..15. */
    Value<KWChordList16> padChords;
    /** Pad chords play locked to the host's tempo grid. */
    Value<bool> lockPadsToTempo { true };

    /** Message thread. Puts every member back to its default as one undo step; a member that
        already holds its default records its restore action but notifies nobody.
    */
    void resetToDefaults();

    /** Message thread. Rotate both patterns by one step within `steps`; notify without recording
        undo. Nothing happens while `steps` is below 1.
    */
    void shiftPatternsRight();
    void shiftPatternsLeft();

    /** Message thread; records undo. Stores `chord` as pad `pad` (0..15), setting its `firstStep`
        to the pad number: it replaces the pad's chord in place, or is appended. Returns false, and
        stores nothing, for a pad number out of range or when a full list holds no chord of that
        pad.
    */
    bool setPadChord (KWChord& chord, int pad);

    /** Message thread; records undo. Appends `chord` to the user pattern as a one-step chord at
        `step` (0..63). Returns false, and stores nothing, for a step out of range or a full list.
    */
    bool addHumanStepChord (KWChord chord, int step);

private:
    void shiftPatterns (int delta);

    KWUndoManager* undoManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSequencerModel)
};
