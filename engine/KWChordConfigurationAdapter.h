#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

#include <juce_core/juce_core.h>

#include "core/KWChord.h"
#include "core/KWDeferNotifications.h"
#include "core/KWListener.h"
#include "core/KWUndoManager.h"
#include "core/KWValue.h"

class KWDiceModel;
struct KWEngineContext;

/** The one chord configuration the chord editor shows and edits, whichever chord it belongs to:
    the dice settings, the chord the sequencer plays, a pattern step or the chord played from a pad
    or a note input (the four Kinds). The largest selected kind is the target.

    It mirrors every chord setting in a value of its own, reloads the mirrors from the target and
    writes each changed mirror back into the target. The mirrors never record undo: callers take
    snapshotForUndo before an edit and then write the mirrors with the notify flag alone.

    Message thread, except deselectStep, snapshotForUndo and the mirrors' writes, which the dice
    and the sequence generation also make on the audio thread (no undo is recorded there, and the
    write-back follows on the message thread from the mirrors' timers).
*/
class KWChordConfigurationAdapter : public KWListener
{
public:
    using Inversions = std::array<std::pair<bool, int>, 5>;
    using VoiceValues = std::array<int, 5>;

    /** The edit targets by the numbers `Selector::kind` and getSelectionKind give them; a larger
        kind takes precedence over a smaller one.
    */
    enum Kind : int
    {
        diceKind = 0, ///< the dice settings, also while nothing is selected
        sequencerChordKind = 1, ///< the chord the sequencer plays
        stepKind = 2, ///< a chord of one of the two patterns
        playedChordKind = 3 ///< the chord played from a pad or a note input
    };

    /** The pattern a selected step belongs to, by the number `Selector::list` gives it. */
    enum List : int
    {
        generatedList = 0,
        userList = 1
    };

    /** Which configuration is edited: `kind` a Kind; `list` (a List) and `index` keep the last
        step selected, also while another kind is current.
    */
    struct Selector
    {
        int kind = diceKind;
        int list = userList;
        int index = -1;

        bool operator== (const Selector& other) const noexcept
        {
            return kind == other.kind && list == other.list && index == other.index;
        }

        bool operator!= (const Selector& other) const noexcept { return ! operator== (other); }
    };

    /** Message thread. The dice model's values, the renderer and the sequencer model must exist
        and must outlive the adapter.
    */
    KWChordConfigurationAdapter (KWEngineContext& engineContext, KWDiceModel& diceModel);
    ~KWChordConfigurationAdapter() override;

    //==============================================================================================
    // Mirrors, each named after the dice value it mirrors.
    KWValue<int, DummyUndoManager> root { 0 };
    KWValue<int, DummyUndoManager> scale { 0 };
    KWValue<int, DummyUndoManager> chord { 0 };
    KWValue<Inversions, DummyUndoManager> inversions { Inversions {} };
    KWValue<bool, DummyUndoManager> inversionsInfinity { false };
    KWValue<bool, DummyUndoManager> inversionsLock { false };
    KWValue<VoiceValues, DummyUndoManager> velocities { VoiceValues {} };
    KWValue<bool, DummyUndoManager> velocitiesInfinity { false };
    KWValue<bool, DummyUndoManager> velocitiesLock { false };
    KWValue<KWChordMode, DummyUndoManager> chordMode { KWChordMode::arp };
    KWValue<VoiceValues, DummyUndoManager> timings { VoiceValues {} };
    KWValue<bool, DummyUndoManager> timingsInfinity { false };
    KWValue<bool, DummyUndoManager> timingsLock { false };
    KWValue<KWArpeggiatorMode, DummyUndoManager> arpeggiatorMode { KWArpeggiatorMode::random };
    KWValue<bool, DummyUndoManager> arpeggiatorModeInfinity { false };
    KWValue<KWNoteLength, DummyUndoManager> arpeggiatorNoteLength { KWNoteLength::whole };
    KWValue<bool, DummyUndoManager> arpeggiatorNoteLengthTrigger { false };
    KWValue<int, DummyUndoManager> arpeggiatorSwing { 0 };
    KWValue<VoiceValues, DummyUndoManager> syncTimings { VoiceValues {} };
    KWValue<bool, DummyUndoManager> syncTimingsInfinity { false };
    KWValue<bool, DummyUndoManager> syncTimingsLock { false };

    /** The current target; notifies only when one of its three fields changes. */
    KWValue<Selector, DummyUndoManager> selector { Selector {} };

    /** The model root: renderer, sequencer model, undo ring. */
    KWEngineContext& context;

    //==============================================================================================
    /** The 46 connections to the sources and to the adapter's own mirrors; called once by the
        constructor. Message thread.
    */
    void connectSources();

    /** The largest selected Kind, diceKind when nothing is selected. Any thread. */
    int getSelectionKind() const noexcept;

    void selectSequencerChord();
    void deselectSequencerChord();
    /** Selects step `index` of the generated pattern. */
    void selectStep (int index);
    /** Selects step `index` of the user pattern. */
    void selectUserStep (int index);
    /** Any thread (the sequence generation calls it on the audio thread too). */
    void deselectStep();
    /** Makes the played chord the target; while a step is the target, writes the played chord's
        note into that step instead, as one undo step of its own.
    */
    void selectPlayedChord();
    void deselectPlayedChord();
    /** The dice settings become the target; the selector's list and index are kept. */
    void clearSelection();
    /** While the sequencer runs, selects the generated step whose chord is playing. */
    void selectPlayingStep();

    /** Records one undo step (or joins the open transaction) that restores the current target:
        both patterns for a step, else the dice values and both patterns. Does nothing on a
        deferring thread.
    */
    void snapshotForUndo();

    /** Reloads the mirrors from the current target. */
    void refresh();
    void pullFromDice();
    void pullFromSequencerChord();
    void pullFromStep();
    void pullFromPlayedChord();

    /** Writes a chord's fields into the mirrors; its flags only `withFlags`. */
    void loadChord (const KWChord& source, bool withFlags);

    /** A chord built from the mirrors; `firstStep`, `steps`, `note` and `absolute` are the
        default record's, for the caller to replace.
    */
    KWChord createChord() const;

    /** Writes one changed mirror back into the current target (the dice value, the selected step
        or the played chord). Records no undo.
    */
    template <typename T>
    void storeToSelection (const T& newValue, KWValue<T, KWUndoManager>& diceValue, bool isFlag);

    /** Writes a value the dice drew into its mirror. Where the mirror's listeners wait for its
        timer (the audio thread), the target takes the value at once too: a dice action fired by a
        controller is heard from that block on, and the later write-back of one group, which
        reloads every mirror from the target, finds the other groups already stored.
    */
    template <typename T>
    void storeDrawn (KWValue<T, DummyUndoManager>& mirror, KWValue<T, KWUndoManager>& diceValue, const T& newValue)
    {
        mirror.setValue (newValue, KWValue<T, DummyUndoManager>::notify);

        if (! canDeliverOnThisThread())
            storeToSelection (newValue, diceValue, false);
    }

private:
    // The selection, packed so that both threads change it with one atomic operation: bits 0..31
    // the step index, bit 32 the list (set for the user pattern), bits 33..35 the selected kinds
    // sequencerChordKind..playedChordKind.
    static constexpr std::uint64_t indexBits = 0xFFFFFFFFu;
    static constexpr std::uint64_t listBit = std::uint64_t (1) << 32;
    static constexpr int kindShift = 32;

    static std::uint64_t kindBit (int kind) noexcept { return std::uint64_t (1) << (kindShift + kind); }
    static int largestKind (std::uint64_t state) noexcept;
    static Selector selectorOf (std::uint64_t state) noexcept;

    template <typename Change>
    std::uint64_t changeSelection (Change&& change);
    void publishSelector();

    Selector currentSelector() const noexcept { return selectorOf (selection.load()); }
    void writeNoteIntoSelectedStep();

    // The adapter whose loadChord runs on this thread. The mirrors it sets are copies of the
    // target: rebuilding the target from them at each one would write half-loaded chords, and
    // each rebuilt played chord reloads the mirrors from the latest played chord, which the audio
    // thread keeps changing, so the nesting would have no bound.
    static thread_local const KWChordConfigurationAdapter* loadingOnThisThread;

    KWDiceModel& dice;
    std::atomic<std::uint64_t> selection { listBit | indexBits };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWChordConfigurationAdapter)
};
