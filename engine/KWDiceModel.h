#pragma once

#include <array>
#include <bitset>
#include <utility>

#include <juce_core/juce_core.h>

#include "core/KWChord.h"
#include "core/KWSignal.h"
#include "core/KWUndoManager.h"
#include "core/KWValue.h"
#include "engine/KWChordConfigurationAdapter.h"

struct KWEngineContext;

/** The chord settings the dice randomise and from which the chords of incoming notes are built,
    with the chord configuration adapter through which the editor and the dice edit whichever
    chord is selected.

    The panels write the members on the message thread; createChord, the re-rolls and the dice
    fired by MIDI control run on the audio thread. Word-sized members are atomic and the arrays are
    copied under their values' spin locks, so a chord built on the audio thread never sees half an
    array.
*/
class KWDiceModel
{
public:
    using Inversions = std::array<std::pair<bool, int>, 5>;
    using VoiceValues = std::array<int, 5>;

    /** Message thread. The context's renderer and sequencer model must already exist. */
    explicit KWDiceModel (KWEngineContext& engineContext);
    ~KWDiceModel();

    //==============================================================================================
    KWValue<int, KWUndoManager> root { 0 };
    KWValue<bool, KWUndoManager> rootTrigger { false };
    KWValue<std::bitset<12>, KWUndoManager> rootsTriggered { std::bitset<12> (~0ULL) };
    KWValue<int, KWUndoManager> scale { 2 };
    KWValue<bool, KWUndoManager> scaleTrigger { false };
    KWValue<std::bitset<42>, KWUndoManager> scalesTriggered { std::bitset<42> (~0ULL) };
    KWValue<int, KWUndoManager> chord { 38 };
    KWValue<bool, KWUndoManager> chordTrigger { false };
    KWValue<std::bitset<52>, KWUndoManager> chordsTriggered { std::bitset<52> (~0ULL) };
    KWValue<Inversions, KWUndoManager> inversions { defaultInversions() };
    KWValue<bool, KWUndoManager> inversionsInfinity { false };
    KWValue<bool, KWUndoManager> inversionsLock { false };
    KWValue<juce::Range<int>, KWUndoManager> velocityRange { juce::Range<int> (20, 100) };
    KWValue<VoiceValues, KWUndoManager> velocities { VoiceValues { { 100, 100, 100, 100, 100 } } };
    KWValue<bool, KWUndoManager> velocitiesInfinity { false };
    KWValue<bool, KWUndoManager> velocitiesLock { false };
    KWValue<KWChordMode, KWUndoManager> chordMode { KWChordMode::time };
    KWValue<juce::Range<int>, KWUndoManager> timingRange { juce::Range<int> (0, 100) };
    KWValue<VoiceValues, KWUndoManager> timings { VoiceValues {} };
    KWValue<bool, KWUndoManager> timingsInfinity { false };
    KWValue<bool, KWUndoManager> timingsLock { false };
    KWValue<KWArpeggiatorMode, KWUndoManager> arpeggiatorMode { KWArpeggiatorMode::random };
    /** The arpeggiator mode is drawn again (modes 0..4) at every re-roll. */
    KWValue<bool, KWUndoManager> arpeggiatorModeInfinity { false };
    KWValue<KWNoteLength, KWUndoManager> arpeggiatorNoteLength { KWNoteLength::sixteenth };
    /** Note lengths the dice and the trigger may pick (bit i = KWNoteLength i). */
    KWValue<std::bitset<12>, KWUndoManager> arpeggiatorNoteLengthTriggered { std::bitset<12> (~0ULL) };
    KWValue<bool, KWUndoManager> arpeggiatorNoteLengthTrigger { false };
    KWValue<int, KWUndoManager> arpeggiatorSwing { 0 };
    /** Start and end are sync-timing values 0..12. */
    KWValue<juce::Range<int>, KWUndoManager> syncTimingRange { juce::Range<int> (3, 12) };
    /** Per voice a KWNoteLength 0..11, or 12 for no delay. */
    KWValue<VoiceValues, KWUndoManager> syncTimings { VoiceValues { { 12, 12, 12, 12, 12 } } };
    KWValue<bool, KWUndoManager> syncTimingsInfinity { false };
    KWValue<bool, KWUndoManager> syncTimingsLock { false };
    /** Keyboard mode: copied into every chord the dice build as its `absolute` flag; never undone. */
    KWValue<bool, DummyUndoManager> absoluteChordRoot { false };

    /** The one editor of the selected chord configuration (dice, sequencer chord, step, played chord). */
    KWChordConfigurationAdapter adapter;

    /** The user asked for a new generated pattern (generateSequence from the panels). */
    KWSignal sequenceGenerated;
    /** MIDI control or the infinity re-roll generated the pattern again, or new notes were rolled. */
    KWSignal sequenceRefreshed;

    //==============================================================================================
    /** The chord an incoming note plays, from the current settings; the dice's infinity and lock
        switches do not reach it. Any thread; never allocates.
    */
    KWChord createChord (int note) const;

    /** A random velocity or timing within a range (end inclusive; only the start is scaled by
        127/122). Any thread; never allocates.
    */
    static int randomInRange (juce::Range<int> range) noexcept;

    /** A random sync timing within a sync-timing range: an end of 12 is inclusive, an end of
        1..11 exclusive. Any thread; never allocates.
    */
    static int randomSyncTiming (juce::Range<int> range) noexcept;

    /** A uniform draw 0..n-1 on the calling thread's generator; 0 without drawing when n < 1. */
    static int nextInt (int n) noexcept;

    //==============================================================================================
    // Dice: each press is one undo step through the adapter's snapshot and changes the selected
    // configuration. Message thread, or the audio thread for MIDI control (no undo there).
    void diceGlobal();
    void diceInversions();
    void diceVelocities();
    void diceTimings();
    void diceSyncTimings();
    void diceArpeggiator();
    /** Message thread. */
    void diceChord();
    /** Message thread. */
    void diceScale();

    //==============================================================================================
    // Resets of the selected configuration; each is one undo step. Message thread.
    void resetRoot();
    void resetScale();
    void resetChord();
    void resetChordMode();
    void resetInversions();
    /** Also restores the velocity range when the dice settings are selected. */
    void resetVelocities();
    /** Also restores the timing range when the dice settings are selected. */
    void resetTimings();
    /** Also restores the sync-timing range when the dice settings are selected. */
    void resetSyncTimings();
    /** Resets the dice's own arpeggiator settings. */
    void resetArpeggiator();
    /** Every dice setting back to its default as one undo step; the sync timings' infinity and
        lock switches and the keyboard mode are kept. The caller clears the adapter's selection first.
    */
    void resetAll();

    //==============================================================================================
    /** Before each incoming note: the triggered settings take a random member of their allowed
        sets, then the infinity groups are drawn again. Audio thread; never allocates; no undo.
    */
    void rollTriggers();

    /** The dice's own unlocked infinity groups are drawn again. Audio thread; never allocates. */
    void rollInfinity();

    /** Draws one chord's infinity groups again (the chord's or the dice's infinity on, neither
        lock on) and, where switched on, its arpeggiator mode and note length. Returns whether
        anything was drawn. Any thread; never allocates.
    */
    bool rollChordInfinity (KWChord& target) const;

    //==============================================================================================
    // The generated pattern. From the panels on the message thread; generateSequence (false) and
    // rollSequenceStep also on the audio thread (MIDI control, the infinity re-roll, the start of a
    // generated chord), where nothing allocates and no undo is recorded.

    /** Lays out a new generated pattern from the selected rhythm, or refills the chords of an
        unchanged layout (their locked groups kept). undoable: asked for by the user from the
        panels, one undo step and sequenceGenerated; otherwise (MIDI control, the infinity
        re-roll) no undo and sequenceRefreshed.
    */
    void generateSequence (bool undoable);
    /** New notes from the key selection for every generated chord; one undo step. */
    void rollSequenceNotes();
    /** The dice's voice values into the generated chords' groups that do not re-roll. */
    void applyToSequence();
    /** Every generated chord takes the mode. */
    void setSequenceChordMode (KWChordMode mode);
    /** Re-rolls one generated chord's infinity groups; true (and stored) when anything was drawn. */
    bool rollSequenceStep (int index);

    /** The objects beside it: undo ring, renderer, sequencer model and the rhythms. */
    KWEngineContext& context;

private:
    static Inversions defaultInversions() noexcept;
    static Inversions drawInversions (Inversions current, bool onlyEnabledVoices) noexcept;
    static VoiceValues drawVoices (juce::Range<int> range, int (*draw) (juce::Range<int>) noexcept) noexcept;

    void rollInfinityGroups();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWDiceModel)
};
