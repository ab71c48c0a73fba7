/*
 * Keeps one set of editable chord settings in step with whichever chord is selected as the target.
 * A selection method changes the packed atomic selection, publishes it in selector, then calls
 * refresh, whose four pull methods each check whether their source is the target before loading
 * the mirrors. A change in a source runs the matching pull again. In the other direction, a
 * changed mirror calls storeToSelection, which writes to the dice values, a pattern step or the
 * played chord. While a chord is being loaded, a per-thread marker keeps that loop from rebuilding
 * the chord out of half-loaded mirrors.
 */
#include "engine/KWChordConfigurationAdapter.h"

#include "core/KWSequencerModel.h"
#include "engine/KWDiceModel.h"
#include "engine/KWEngineContext.h"
#include "engine/KWRenderer.h"

namespace
{
using KWWriteFlags::notifyAndUndo;
using KWWriteFlags::notifyOnly;

using KWChordFields::toByte;

/** Whether `index` names a chord of `list`. */
bool holds (const KWChordList64& list, int index) noexcept
{
    // The selection starts with index -1 and keeps its index while patterns change, so an index
    // can be negative or past the end. Callers test it here before they subscript, and leave the
    // pattern or the mirrors as they are when it fails.
    return index >= 0 && index < (int) list.size();
}

/** The pattern a selector's `list` names. */
auto& patternOf (KWSequencerModel& sequencer, int list) noexcept
{
    // Returns a reference, so a setValue through it reaches the sequencer's own pattern. A list
    // number other than generatedList gives the user pattern.
    return list == KWChordConfigurationAdapter::generatedList ? sequencer.zadurOzazid : sequencer.humanChords;
}

// Adds an undo action holding the value as it is now, without changing it. It must therefore run
// before the edit, or undo would bring back the edited value.
template <typename T, typename Undo>
void recordCurrent (KWValue<T, Undo>& value)
{
    // A value with no undo manager attached is passed over, so a snapshot can run before undo is
    // set up.
    if (value.undoManager != nullptr)
        value.undoManager->addAction (value, value.getValue());
}
} // namespace

// The two references must be set before connectSources runs, since it connects to values reached
// through both of them. The mirrors are ready by then too, as members are constructed before the
// body is entered.
KWChordConfigurationAdapter::KWChordConfigurationAdapter (KWEngineContext& engineContext, KWDiceModel& diceModel)
    : context (engineContext)
    , dice (diceModel)
{
    connectSources();
}

KWChordConfigurationAdapter::~KWChordConfigurationAdapter()
{
    // The mirrors are members of this object and die before the KWListener base would unbind.
    unbindAll();
}

// One marker per thread: a load on the message thread does not hold back a write-back that the
// audio thread makes meanwhile. It stores the adapter's address rather than a plain flag, so a
// load in one adapter leaves the write-backs of another untouched.
thread_local const KWChordConfigurationAdapter* KWChordConfigurationAdapter::loadingOnThisThread = nullptr;

//==================================================================================================
void KWChordConfigurationAdapter::connectSources()
{
    // One callback serves the 21 dice values: a change in one reloads the whole group that the
    // current target takes from the dice, so the callback needs no knowledge of which value
    // changed.
    const auto pullDice = [this] (const auto&)
    { pullFromDice(); };

    dice.root.connect (this, pullDice);
    dice.scale.connect (this, pullDice);
    dice.chord.connect (this, pullDice);
    dice.inversions.connect (this, pullDice);
    dice.inversionsInfinity.connect (this, pullDice);
    dice.inversionsLock.connect (this, pullDice);
    dice.velocities.connect (this, pullDice);
    dice.velocitiesInfinity.connect (this, pullDice);
    dice.velocitiesLock.connect (this, pullDice);
    dice.chordMode.connect (this, pullDice);
    dice.timings.connect (this, pullDice);
    dice.timingsInfinity.connect (this, pullDice);
    dice.timingsLock.connect (this, pullDice);
    dice.arpeggiatorMode.connect (this, pullDice);
    dice.arpeggiatorModeInfinity.connect (this, pullDice);
    dice.arpeggiatorNoteLength.connect (this, pullDice);
    dice.arpeggiatorNoteLengthTrigger.connect (this, pullDice);
    dice.arpeggiatorSwing.connect (this, pullDice);
    dice.syncTimings.connect (this, pullDice);
    dice.syncTimingsInfinity.connect (this, pullDice);
    dice.syncTimingsLock.connect (this, pullDice);

    // These four connections and the two groups of 21 around them make up the 46. Both patterns
    // lead to pullFromStep, which looks up the selected list itself, so a change in the other
    // pattern merely reloads the same step.
    context.renderer.sequencerChord.connect (this, [this] (const auto&)
                                             { pullFromSequencerChord(); });
    context.sequencer.zadurOzazid.connect (this, [this] (const auto&)
                                           { pullFromStep(); });
    context.sequencer.humanChords.connect (this, [this] (const auto&)
                                           { pullFromStep(); });
    context.renderer.playedChord.connect (this, [this] (const auto&)
                                          { pullFromPlayedChord(); });

    // Ties a mirror to its dice value for the way back. isFlag must be true for exactly the ten
    // values that pullFromDice loads in its second group and loadChord loads under withFlags; a
    // wrong mark would change what an edit does while the sequencer's chord is the target.
    const auto writeBack = [this] (auto& mirror, auto& diceValue, bool isFlag)
    {
        mirror.connect (this, [this, &diceValue, isFlag] (const auto& v)
                        { this->storeToSelection (v, diceValue, isFlag); });
    };

    writeBack (root, dice.root, false);
    writeBack (scale, dice.scale, false);
    writeBack (chord, dice.chord, false);
    writeBack (inversions, dice.inversions, false);
    writeBack (inversionsInfinity, dice.inversionsInfinity, true);
    writeBack (inversionsLock, dice.inversionsLock, true);
    writeBack (velocities, dice.velocities, false);
    writeBack (velocitiesInfinity, dice.velocitiesInfinity, true);
    writeBack (velocitiesLock, dice.velocitiesLock, true);
    writeBack (chordMode, dice.chordMode, false);
    writeBack (timings, dice.timings, false);
    writeBack (timingsInfinity, dice.timingsInfinity, true);
    writeBack (timingsLock, dice.timingsLock, true);
    writeBack (arpeggiatorMode, dice.arpeggiatorMode, false);
    writeBack (arpeggiatorModeInfinity, dice.arpeggiatorModeInfinity, true);
    writeBack (arpeggiatorNoteLength, dice.arpeggiatorNoteLength, false);
    writeBack (arpeggiatorNoteLengthTrigger, dice.arpeggiatorNoteLengthTrigger, true);
    writeBack (arpeggiatorSwing, dice.arpeggiatorSwing, false);
    writeBack (syncTimings, dice.syncTimings, false);
    writeBack (syncTimingsInfinity, dice.syncTimingsInfinity, true);
    writeBack (syncTimingsLock, dice.syncTimingsLock, true);
}

//==================================================================================================
int KWChordConfigurationAdapter::largestKind (std::uint64_t state) noexcept
{
    // Searches from the highest kind down and stops before diceKind, which has no bit of its own:
    // kindBit (0) is bit 32, the list bit, and testing it would mistake the user pattern for a
    // selected kind.
    for (int kind = playedChordKind; kind > diceKind; --kind)
        if ((state & kindBit (kind)) != 0)
            return kind;

    return diceKind;
}

// Unpacks one loaded state, so kind, list and index belong to the same moment. For example,
// 0x500000007 has bits 34 and 32 set and 7 in its low half: kind 2 (stepKind), userList, index 7.
KWChordConfigurationAdapter::Selector KWChordConfigurationAdapter::selectorOf (std::uint64_t state) noexcept
{
    Selector result;
    result.kind = largestKind (state);
    result.list = (state & listBit) != 0 ? userList : generatedList;
    // Going through 32 unsigned bits and then 32 signed bits restores negative indices: the
    // initial 0xFFFFFFFF comes out as -1, not as 4294967295.
    result.index = (int) (std::int32_t) (std::uint32_t) (state & indexBits);
    return result;
}

int KWChordConfigurationAdapter::getSelectionKind() const noexcept
{
    return largestKind (selection.load());
}

// Applies change to the selection in one atomic step and returns the state it replaced. change may
// run several times, so it must depend on its argument alone and have no side effects.
template <typename Change>
std::uint64_t KWChordConfigurationAdapter::changeSelection (Change&& change)
{
    auto before = selection.load();

    // A failed exchange puts the current state into before, so the next try starts from what the
    // other thread stored and does not lose its change. The weak form may also fail without a
    // conflict, which the loop absorbs.
    while (! selection.compare_exchange_weak (before, change (before)))
    {
    }

    return before;
}

void KWChordConfigurationAdapter::publishSelector()
{
    // The packed selection is the truth; the value shows it to the panels. A thread whose store
    // was overtaken by another thread's change stores again, so the last store is always current.
    for (;;)
    {
        const auto state = selection.load();
        selector.setValue (selectorOf (state), notifyOnly);

        if (selection.load() == state)
            return;
    }
}

// Adds its bit and leaves the others, so with a step or the played chord selected the target stays
// as it was. The sequencer's chord becomes the target once those larger kinds are deselected.
void KWChordConfigurationAdapter::selectSequencerChord()
{
    changeSelection ([] (std::uint64_t s)
                     { return s | kindBit (sequencerChordKind); });
    publishSelector();
    refresh();
}

// Clears this one bit, after which the largest kind left is the target, or the dice settings if
// none is.
void KWChordConfigurationAdapter::deselectSequencerChord()
{
    changeSelection ([] (std::uint64_t s)
                     { return s & ~kindBit (sequencerChordKind); });
    publishSelector();
    refresh();
}

void KWChordConfigurationAdapter::selectStep (int index)
{
    // Old list and index are cleared before the new ones are merged in, since an OR alone would
    // mix the bits of two indices. The cast to 32 bits keeps a negative index from spreading its
    // sign into the list and kind bits. From the initial state, selectStep (5) gives 0x400000005:
    // step kind, generated pattern, index 5.
    changeSelection ([index] (std::uint64_t s)
                     { return (s & ~(listBit | indexBits)) | kindBit (stepKind) | (std::uint32_t) index; });
    publishSelector();
    refresh();
}

void KWChordConfigurationAdapter::selectUserStep (int index)
{
    // The list bit is set rather than cleared, which is the one difference from selectStep: index
    // 5 gives 0x500000005 here.
    changeSelection ([index] (std::uint64_t s)
                     { return (s & ~indexBits) | listBit | kindBit (stepKind) | (std::uint32_t) index; });
    publishSelector();
    refresh();
}

// List and index survive, so the selector still names the last step. The state returned from the
// exchange tells whether this very call removed the step, which a separate load beforehand could
// not tell reliably with two threads at work.
void KWChordConfigurationAdapter::deselectStep()
{
    const auto before = changeSelection ([] (std::uint64_t s)
                                         { return s & ~kindBit (stepKind); });

    // The sequence generation deselects on every controller press: on the audio thread, with no
    // step selected, the target has not changed and the mirrors are left as they are.
    if ((before & kindBit (stepKind)) == 0 && isNotificationDeferred())
        return;

    publishSelector();
    refresh();
}

void KWChordConfigurationAdapter::selectPlayedChord()
{
    // The test for a selected step is made inside the exchange, and the branch below repeats it on
    // the state that was replaced. Both therefore reach the same answer even if another thread
    // deselects the step in between.
    const auto before = changeSelection ([] (std::uint64_t s)
                                         { return largestKind (s) == stepKind ? s : (s | kindBit (playedChordKind)); });

    if (largestKind (before) == stepKind)
    {
        writeNoteIntoSelectedStep();
        return;
    }

    publishSelector();
    refresh();
}

void KWChordConfigurationAdapter::deselectPlayedChord()
{
    changeSelection ([] (std::uint64_t s)
                     { return s & ~kindBit (playedChordKind); });
    publishSelector();
    refresh();
}

// Clears the three kind bits in one exchange, so no other thread sees a half-cleared selection and
// the mirrors are reloaded once, from the dice.
void KWChordConfigurationAdapter::clearSelection()
{
    changeSelection ([] (std::uint64_t s)
                     { return s & ~(kindBit (sequencerChordKind) | kindBit (stepKind) | kindBit (playedChordKind)); });
    publishSelector();
    refresh();
}

// Does nothing while the sequencer stands still or reports -1 for no playing step, so an earlier
// selection is kept in both cases.
void KWChordConfigurationAdapter::selectPlayingStep()
{
    if (! context.renderer.sequencerRunning.getValue())
        return;

    const auto index = context.renderer.getPlayingStepIndex();

    if (index != -1)
        selectStep (index);
}

// Replaces the note alone and leaves the step's other fields. Unlike the edits through the mirrors
// it sets the pattern with the undo flag, because no caller has taken a snapshot for it. A step
// index outside the pattern drops the note.
void KWChordConfigurationAdapter::writeNoteIntoSelectedStep()
{
    const auto target = currentSelector();
    auto& pattern = patternOf (context.sequencer, target.list);
    auto chords = pattern.getValue();

    if (! holds (chords, target.index))
        return;

    chords[(std::size_t) target.index].note = context.renderer.playedChord.getValue().second.note;
    pattern.setValue (chords, notifyAndUndo);
}

//==================================================================================================
void KWChordConfigurationAdapter::snapshotForUndo()
{
    // A deferring thread (the audio thread) records nothing: returning here spares copying both
    // patterns and every dice value only for the undo manager to drop them.
    if (isNotificationDeferred())
        return;

    // Gathers the separate actions below into one undo step, so a single undo brings back the
    // whole configuration.
    KWUndoManager::ScopedTransaction transaction (context.undoManager);

    // With a step as the target, an edit is written into a pattern and not into the dice values,
    // so recording those would add nothing to restore. The other kinds can write to the dice:
    // fully for the dice and the played chord, flags alone for the sequencer's chord.
    if (getSelectionKind() != stepKind)
    {
        recordCurrent (dice.root);
        recordCurrent (dice.scale);
        recordCurrent (dice.chord);
        recordCurrent (dice.inversions);
        recordCurrent (dice.inversionsInfinity);
        recordCurrent (dice.inversionsLock);
        recordCurrent (dice.velocities);
        recordCurrent (dice.velocitiesInfinity);
        recordCurrent (dice.velocitiesLock);
        recordCurrent (dice.chordMode);
        recordCurrent (dice.timings);
        recordCurrent (dice.timingsInfinity);
        recordCurrent (dice.timingsLock);
        recordCurrent (dice.arpeggiatorMode);
        recordCurrent (dice.arpeggiatorModeInfinity);
        recordCurrent (dice.arpeggiatorNoteLength);
        recordCurrent (dice.arpeggiatorNoteLengthTrigger);
        recordCurrent (dice.arpeggiatorSwing);
        recordCurrent (dice.syncTimings);
        recordCurrent (dice.syncTimingsInfinity);
        recordCurrent (dice.syncTimingsLock);
    }

    recordCurrent (context.sequencer.zadurOzazid);
    recordCurrent (context.sequencer.humanChords);
}

//==================================================================================================
void KWChordConfigurationAdapter::refresh()
{
    // The dice come first because they supply the flags for each target but a step. At most one of
    // the three chord pulls then passes its own kind check and loads the remaining settings.
    pullFromDice();
    pullFromSequencerChord();
    pullFromStep();
    pullFromPlayedChord();
}

void KWChordConfigurationAdapter::pullFromDice()
{
    // Read once, so the two conditions below judge the same target even if another thread changes
    // the selection between them.
    const auto kind = getSelectionKind();

    if (kind == diceKind)
    {
        root.setValue (dice.root.getValue(), notifyOnly);
        scale.setValue (dice.scale.getValue(), notifyOnly);
        chord.setValue (dice.chord.getValue(), notifyOnly);
        chordMode.setValue (dice.chordMode.getValue(), notifyOnly);
        inversions.setValue (dice.inversions.getValue(), notifyOnly);
        velocities.setValue (dice.velocities.getValue(), notifyOnly);
        timings.setValue (dice.timings.getValue(), notifyOnly);
        syncTimings.setValue (dice.syncTimings.getValue(), notifyOnly);
        arpeggiatorMode.setValue (dice.arpeggiatorMode.getValue(), notifyOnly);
        arpeggiatorNoteLength.setValue (dice.arpeggiatorNoteLength.getValue(), notifyOnly);
        arpeggiatorSwing.setValue (dice.arpeggiatorSwing.getValue(), notifyOnly);
    }

    // A step keeps flags of its own; every other target shows the dice's.
    if (kind != stepKind)
    {
        inversionsInfinity.setValue (dice.inversionsInfinity.getValue(), notifyOnly);
        inversionsLock.setValue (dice.inversionsLock.getValue(), notifyOnly);
        velocitiesInfinity.setValue (dice.velocitiesInfinity.getValue(), notifyOnly);
        velocitiesLock.setValue (dice.velocitiesLock.getValue(), notifyOnly);
        timingsInfinity.setValue (dice.timingsInfinity.getValue(), notifyOnly);
        timingsLock.setValue (dice.timingsLock.getValue(), notifyOnly);
        arpeggiatorModeInfinity.setValue (dice.arpeggiatorModeInfinity.getValue(), notifyOnly);
        arpeggiatorNoteLengthTrigger.setValue (dice.arpeggiatorNoteLengthTrigger.getValue(), notifyOnly);
        syncTimingsInfinity.setValue (dice.syncTimingsInfinity.getValue(), notifyOnly);
        syncTimingsLock.setValue (dice.syncTimingsLock.getValue(), notifyOnly);
    }
}

// The flags are left out of the load because pullFromDice supplies them for this target. When the
// pair's first member is false there is no chord to show, and the mirrors keep their last values.
void KWChordConfigurationAdapter::pullFromSequencerChord()
{
    if (getSelectionKind() != sequencerChordKind)
        return;

    const auto playing = context.renderer.sequencerChord.getValue();

    if (playing.first)
        loadChord (playing.second, false);
}

// Loads the flags as well, since a step carries its own. A kept index that the pattern no longer
// holds leaves the mirrors unchanged.
void KWChordConfigurationAdapter::pullFromStep()
{
    const auto target = currentSelector();

    if (target.kind != stepKind)
        return;

    const auto chords = patternOf (context.sequencer, target.list).getValue();

    if (holds (chords, target.index))
        loadChord (chords[(std::size_t) target.index], true);
}

void KWChordConfigurationAdapter::pullFromPlayedChord()
{
    if (getSelectionKind() != playedChordKind)
        return;

    const auto played = context.renderer.playedChord.getValue();

    if (played.first)
        loadChord (played.second, false);
}

//==================================================================================================
void KWChordConfigurationAdapter::loadChord (const KWChord& source, bool withFlags)
{
    // Set for the duration of this call and put back to its earlier value on return, also when
    // loads nest. It covers listeners that run inside the setValue calls below; those that wait
    // for a timer run later, when the mirrors are completely loaded.
    const juce::ScopedValueSetter<const KWChordConfigurationAdapter*> loading (loadingOnThisThread, this);
    Inversions voices;
    VoiceValues voiceVelocities, voiceTimings, voiceSyncTimings;

    // The mirrors' arrays have five entries, so numVoices must not exceed five. The voices are
    // gathered locally first, which lets each mirror change once as a whole instead of once per
    // voice.
    for (std::size_t i = 0; i < (std::size_t) KWChord::numVoices; ++i)
    {
        voices[i] = { source.inversions[i].enabled != 0, (int) source.inversions[i].octave };
        voiceVelocities[i] = source.velocities[i];
        voiceTimings[i] = source.timings[i];
        voiceSyncTimings[i] = source.syncTimings[i];
    }

    root.setValue (source.root, notifyOnly);
    scale.setValue (source.scale, notifyOnly);
    chord.setValue (source.chord, notifyOnly);
    inversions.setValue (voices, notifyOnly);
    velocities.setValue (voiceVelocities, notifyOnly);
    timings.setValue (voiceTimings, notifyOnly);
    syncTimings.setValue (voiceSyncTimings, notifyOnly);
    chordMode.setValue (source.mode, notifyOnly);
    arpeggiatorMode.setValue (source.arpeggiatorMode, notifyOnly);
    arpeggiatorNoteLength.setValue (source.arpeggiatorNoteLength, notifyOnly);
    arpeggiatorSwing.setValue (source.arpeggiatorSwing, notifyOnly);

    if (! withFlags)
        return;

    inversionsInfinity.setValue (source.inversionsInfinity != 0, notifyOnly);
    inversionsLock.setValue (source.inversionsLock != 0, notifyOnly);
    velocitiesInfinity.setValue (source.velocitiesInfinity != 0, notifyOnly);
    velocitiesLock.setValue (source.velocitiesLock != 0, notifyOnly);
    timingsInfinity.setValue (source.timingsInfinity != 0, notifyOnly);
    timingsLock.setValue (source.timingsLock != 0, notifyOnly);
    arpeggiatorModeInfinity.setValue (source.arpeggiatorModeInfinity != 0, notifyOnly);
    arpeggiatorNoteLengthTrigger.setValue (source.arpeggiatorNoteLengthTrigger != 0, notifyOnly);
    syncTimingsInfinity.setValue (source.syncTimingsInfinity != 0, notifyOnly);
    syncTimingsLock.setValue (source.syncTimingsLock != 0, notifyOnly);
}

// Reads the mirrors as they stand, so they must already hold the edited value. A new chord setting
// has to be added here as well as in loadChord, or each edit of a step would reset it to the
// record's default.
KWChord KWChordConfigurationAdapter::createChord() const
{
    KWChord result;

    KWChordVoices::assign (result, inversions.getValue(), velocities.getValue(), timings.getValue(), syncTimings.getValue());

    result.root = toByte (root.getValue());
    result.scale = toByte (scale.getValue());
    result.chord = toByte (chord.getValue());
    result.inversionsInfinity = inversionsInfinity.getValue() ? 1 : 0;
    result.inversionsLock = inversionsLock.getValue() ? 1 : 0;
    result.velocitiesInfinity = velocitiesInfinity.getValue() ? 1 : 0;
    result.velocitiesLock = velocitiesLock.getValue() ? 1 : 0;
    result.mode = chordMode.getValue();
    result.timingsInfinity = timingsInfinity.getValue() ? 1 : 0;
    result.timingsLock = timingsLock.getValue() ? 1 : 0;
    result.arpeggiatorMode = arpeggiatorMode.getValue();
    result.arpeggiatorModeInfinity = arpeggiatorModeInfinity.getValue() ? 1 : 0;
    result.arpeggiatorNoteLength = arpeggiatorNoteLength.getValue();
    result.arpeggiatorNoteLengthTrigger = arpeggiatorNoteLengthTrigger.getValue() ? 1 : 0;
    result.arpeggiatorSwing = toByte (arpeggiatorSwing.getValue());
    result.syncTimingsInfinity = syncTimingsInfinity.getValue() ? 1 : 0;
    result.syncTimingsLock = syncTimingsLock.getValue() ? 1 : 0;
    return result;
}

//==================================================================================================
template <typename T>
void KWChordConfigurationAdapter::storeToSelection (const T& newValue, KWValue<T, KWUndoManager>& diceValue, bool isFlag)
{
    // While the mirrors are being loaded from a step or the played chord, that chord is not
    // rebuilt from them; the dice values still follow as they do for an edit.
    const auto loading = loadingOnThisThread == this;
    // Kind, list and index come from a single load, so a selection changed meanwhile cannot pair
    // one step's index with the other pattern.
    const auto target = currentSelector();

    switch (target.kind)
    {
        case diceKind:
            diceValue.setValue (newValue, notifyOnly);
            break;

        // A setting that is not a flag is stored nowhere for this target; it stays in its mirror
        // until the next load replaces it.
        case sequencerChordKind:
            // The sequencer's chord itself is never written; its flags are the dice's.
            if (isFlag)
                diceValue.setValue (newValue, notifyOnly);
            break;

        case stepKind:
        {
            if (loading)
                break;

            auto& pattern = patternOf (context.sequencer, target.list);
            auto chords = pattern.getValue();

            if (! holds (chords, target.index))
                break;

            // The four fields copied back have no mirror, and createChord leaves them at their
            // defaults. Without the copies, changing the root of a step would also lose its place,
            // length and note.
            auto& step = chords[(std::size_t) target.index];
            auto rebuilt = createChord();
            rebuilt.firstStep = step.firstStep;
            rebuilt.steps = step.steps;
            rebuilt.note = step.note;
            rebuilt.absolute = step.absolute;
            step = rebuilt;
            // Setting the pattern leads back through pullFromStep to loadChord. Where that happens
            // at once, the mirrors' listeners find the loading marker set and leave above, which
            // ends the round after one pass.
            pattern.setValue (chords, notifyOnly);

            // The renderer learns of a pattern change from its listeners, which wait for the
            // timers off the message thread.
            if (! canDeliverOnThisThread())
            {
                if (target.list == generatedList)
                    context.renderer.markGeneratedSequenceChanged();
                else
                    context.renderer.markUserSequenceChanged();
            }
            break;
        }

        case playedChordKind:
        {
            // Stands before the loading check on purpose: the dice take the played chord's
            // settings both when it is loaded and when it is edited, and so still hold them after
            // it is deselected.
            diceValue.setValue (newValue, notifyOnly);

            if (loading)
                break;

            // The pair is read and set as a whole, so its first member passes through unchanged
            // while the chord beside it is rebuilt.
            auto played = context.renderer.playedChord.getValue();
            auto rebuilt = createChord();
            rebuilt.firstStep = played.second.firstStep;
            rebuilt.steps = played.second.steps;
            rebuilt.note = played.second.note;
            rebuilt.absolute = played.second.absolute;
            played.second = rebuilt;
            context.renderer.playedChord.setValue (played, notifyOnly);
            break;
        }

        default:
            break;
    }
}

// The template's body is in this source file, while storeDrawn in the header calls it from
// wherever it is used. Each value type of a mirror therefore needs its instantiation here; a
// mirror of a new type without one can fail at link time.
template void KWChordConfigurationAdapter::storeToSelection<int> (const int&, KWValue<int, KWUndoManager>&, bool);
template void KWChordConfigurationAdapter::storeToSelection<bool> (const bool&, KWValue<bool, KWUndoManager>&, bool);
template void KWChordConfigurationAdapter::storeToSelection<KWChordMode> (const KWChordMode&, KWValue<KWChordMode, KWUndoManager>&, bool);
template void KWChordConfigurationAdapter::storeToSelection<KWArpeggiatorMode> (const KWArpeggiatorMode&, KWValue<KWArpeggiatorMode, KWUndoManager>&, bool);
template void KWChordConfigurationAdapter::storeToSelection<KWNoteLength> (const KWNoteLength&, KWValue<KWNoteLength, KWUndoManager>&, bool);
template void KWChordConfigurationAdapter::storeToSelection<KWChordConfigurationAdapter::Inversions> (const Inversions&, KWValue<Inversions, KWUndoManager>&, bool);
template void KWChordConfigurationAdapter::storeToSelection<KWChordConfigurationAdapter::VoiceValues> (const VoiceValues&, KWValue<VoiceValues, KWUndoManager>&, bool);
