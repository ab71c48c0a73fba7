/*
 * Draws random chord settings along two routes. The dice and most resets snapshot the adapter and
 * then write through it, so they change whichever configuration is selected and can be undone; the
 * rolls write the dice's own members directly and record no undo. For an incoming note,
 * rollTriggers must run first, because createChord only reads what those members hold at that
 * moment. rollChordInfinity instead draws into a chord handed in by the caller and leaves the
 * members alone. Work on the generated pattern is passed on to KWSequenceGenerator with this
 * object as its argument.
 */
#include "engine/KWDiceModel.h"

#include "core/KWRandom.h"
#include "core/KWTheoryTables.h"
#include "engine/KWEngineContext.h"
#include "engine/KWSequenceGenerator.h"

namespace
{
using KWWriteFlags::notifyAndUndo;
using KWWriteFlags::notifyOnly;

// Picks evenly among the set bits and returns the bit's index. An empty set yields 0 although bit
// 0 is not allowed, so callers get a valid index but not a permitted one.
template <std::size_t N>
int pickMember (const std::bitset<N>& allowed) noexcept
{
    const auto count = (int) allowed.count();

    if (count == 0)
        return 0;

    auto wanted = KWDiceModel::nextInt (count);

    // The count drops only on allowed bits, because && skips the decrement for the others. With
    // bits 2, 5 and 9 set and wanted = 1, bit 2 lowers it to 0 and bit 5 is returned.
    for (std::size_t i = 0; i < N; ++i)
        if (allowed.test (i) && wanted-- == 0)
            return (int) i;

    return 0;
}

using KWChordFields::toByte;
} // namespace

// Members are built in the order of the header, not of this list: the setting values first, then
// the adapter, then context. The adapter's constructor may therefore use the values and the
// engineContext it is given, but not this object's context, which is not bound yet.
KWDiceModel::KWDiceModel (KWEngineContext& engineContext)
    : adapter (engineContext, *this)
    , context (engineContext)
{
    // Each value that can be undone needs this pointer, so a setting added to the class needs a
    // line here too. absoluteChordRoot has a DummyUndoManager and is left out.
    auto* undo = &engineContext.undoManager;

    root.undoManager = undo;
    rootTrigger.undoManager = undo;
    rootsTriggered.undoManager = undo;
    scale.undoManager = undo;
    scaleTrigger.undoManager = undo;
    scalesTriggered.undoManager = undo;
    chord.undoManager = undo;
    chordTrigger.undoManager = undo;
    chordsTriggered.undoManager = undo;
    inversions.undoManager = undo;
    inversionsInfinity.undoManager = undo;
    inversionsLock.undoManager = undo;
    velocityRange.undoManager = undo;
    velocities.undoManager = undo;
    velocitiesInfinity.undoManager = undo;
    velocitiesLock.undoManager = undo;
    chordMode.undoManager = undo;
    timingRange.undoManager = undo;
    timings.undoManager = undo;
    timingsInfinity.undoManager = undo;
    timingsLock.undoManager = undo;
    arpeggiatorMode.undoManager = undo;
    arpeggiatorModeInfinity.undoManager = undo;
    arpeggiatorNoteLength.undoManager = undo;
    arpeggiatorNoteLengthTriggered.undoManager = undo;
    arpeggiatorNoteLengthTrigger.undoManager = undo;
    arpeggiatorSwing.undoManager = undo;
    syncTimingRange.undoManager = undo;
    syncTimings.undoManager = undo;
    syncTimingsInfinity.undoManager = undo;
    syncTimingsLock.undoManager = undo;
}

KWDiceModel::~KWDiceModel() = default;

//==================================================================================================
KWChord KWDiceModel::createChord (int note) const
{
    KWChord result;
    // Cleared so that the chord carries no infinity, trigger or lock switches of its own; a later
    // rollChordInfinity on it then follows the dice's switches alone.
    result.inversionsInfinity = result.inversionsLock = 0;
    result.velocitiesInfinity = result.velocitiesLock = 0;
    result.timingsInfinity = result.timingsLock = 0;
    result.syncTimingsInfinity = result.syncTimingsLock = 0;
    result.arpeggiatorModeInfinity = result.arpeggiatorNoteLengthTrigger = 0;
    result.firstStep = result.steps = 0;

    // Each getValue hands over a whole array, so the voices within one group belong together.
    KWChordVoices::assign (result, inversions.getValue(), velocities.getValue(), timings.getValue(), syncTimings.getValue());

    result.mode = chordMode.getValue();
    result.arpeggiatorMode = arpeggiatorMode.getValue();
    result.arpeggiatorNoteLength = arpeggiatorNoteLength.getValue();
    result.arpeggiatorSwing = toByte (arpeggiatorSwing.getValue());
    result.note = toByte (note);
    result.root = toByte (root.getValue());
    result.scale = toByte (scale.getValue());
    result.chord = toByte (chord.getValue());
    result.absolute = absoluteChordRoot.getValue() ? 1 : 0;
    return result;
}

int KWDiceModel::nextInt (int n) noexcept
{
    // juce::Random asserts on a maximum of 0; an empty choice draws nothing and yields 0.
    return n > 0 ? getThreadRandom().nextInt (n) : 0;
}

// Equal ends return that value unscaled and draw nothing. Otherwise the start is stretched and the
// end kept: 61..100 gives lo = 7747 / 122 = 63 and hi = 101, so the draw is 63..100. Integer
// division leaves starts of 0..24 as they are, so the default 20..100 draws 20..100.
int KWDiceModel::randomInRange (juce::Range<int> range) noexcept
{
    const auto s = range.getStart();
    const auto e = range.getEnd();

    if (s == e)
        return s;

    // The multiplication must come first; 127 / 122 alone would be 1 in integers and the scaling
    // would vanish.
    const auto lo = s * 127 / 122;
    const auto hi = juce::jmax (lo, e + 1);
    return lo + nextInt (hi - lo);
}

int KWDiceModel::randomSyncTiming (juce::Range<int> range) noexcept
{
    const auto s = range.getStart();
    const auto e = range.getEnd();

    if (s == e)
        return s;

    // hi is exclusive. An end of 12 gives 132 / 11 + 1 = 13, so 12 can be drawn; an end of 6 gives
    // 60 / 11 + 1 = 6, so 3..6 draws 3..5. The step matters because 12 means no delay and would
    // otherwise never come up from a range that ends there.
    const auto hi = (12 * e - 12) / 11 + 1;
    return s + nextInt (juce::jmax (s, hi) - s);
}

KWDiceModel::Inversions KWDiceModel::defaultInversions() noexcept
{
    Inversions result;
    result.fill ({ true, 0 });
    return result;
}

// Draws an octave of -1, 0 or 1 per voice. The enabled flags are never changed, and with
// onlyEnabledVoices a disabled voice also keeps its octave. The array is taken by value, so the
// caller must store the result.
KWDiceModel::Inversions KWDiceModel::drawInversions (Inversions current, bool onlyEnabledVoices) noexcept
{
    for (auto& voice : current)
        if (voice.first || ! onlyEnabledVoices)
            voice.second = nextInt (3) - 1;

    return current;
}

// Calls draw once per voice, so the five values are independent. The function pointer lets
// velocities and timings share this loop with the sync timings, whose range treats its end
// differently.
KWDiceModel::VoiceValues KWDiceModel::drawVoices (juce::Range<int> range, int (*draw) (juce::Range<int>) noexcept) noexcept
{
    VoiceValues result {};

    for (auto& v : result)
        v = draw (range);

    return result;
}

//==================================================================================================
void KWDiceModel::diceInversions()
{
    // The lock is tested before the snapshot, so a locked press leaves neither a change nor an
    // undo step.
    if (inversionsLock.getValue())
        return;

    adapter.snapshotForUndo();
    // The draw starts from the adapter's value, not the dice's own, because the enabled flags of
    // the selected configuration decide which voices change.
    adapter.storeDrawn (adapter.inversions, inversions, drawInversions (adapter.inversions.getValue(), true));
}

void KWDiceModel::diceVelocities()
{
    if (velocitiesLock.getValue())
        return;

    adapter.snapshotForUndo();
    // The range is the dice's own even when another chord is selected; only the drawn values go to
    // the selection.
    adapter.storeDrawn (adapter.velocities, velocities, drawVoices (velocityRange.getValue(), &randomInRange));
}

void KWDiceModel::diceTimings()
{
    if (timingsLock.getValue())
        return;

    adapter.snapshotForUndo();
    adapter.storeDrawn (adapter.timings, timings, drawVoices (timingRange.getValue(), &randomInRange));
}

void KWDiceModel::diceSyncTimings()
{
    if (syncTimingsLock.getValue())
        return;

    adapter.snapshotForUndo();
    adapter.storeDrawn (adapter.syncTimings, syncTimings, drawVoices (syncTimingRange.getValue(), &randomSyncTiming));
}

void KWDiceModel::diceArpeggiator()
{
    adapter.snapshotForUndo();
    // The full count is used here, so a press can also land on the last mode, which the re-rolls
    // leave out by drawing from one fewer. No lock guards this group.
    adapter.storeDrawn (adapter.arpeggiatorMode, arpeggiatorMode, (KWArpeggiatorMode) nextInt (numArpeggiatorModes));
    adapter.storeDrawn (adapter.arpeggiatorNoteLength, arpeggiatorNoteLength, (KWNoteLength) pickRandomFromSet (arpeggiatorNoteLengthTriggered.getValue()));
    adapter.storeDrawn (adapter.arpeggiatorSwing, arpeggiatorSwing, nextInt (128));
}

void KWDiceModel::diceChord()
{
    // The snapshot and the dice's own chord write form one step, so one undo restores both.
    KWUndoManager::ScopedTransaction transaction (context.undoManager);
    adapter.snapshotForUndo();

    const auto drawn = nextInt (numChordTypes);
    adapter.chord.setValue (drawn, notifyOnly);

    // This test relies on the order of the selection kinds: up to and including sequencerChordKind
    // the dice's own chord follows the draw, beyond it only the selected configuration changes.
    // The value is drawn once and reused, so both always agree.
    if (adapter.getSelectionKind() <= KWChordConfigurationAdapter::sequencerChordKind)
        chord.setValue (drawn, notifyAndUndo);
}

void KWDiceModel::diceScale()
{
    KWUndoManager::ScopedTransaction transaction (context.undoManager);
    adapter.snapshotForUndo();

    const auto drawn = nextInt (numScales);
    adapter.scale.setValue (drawn, notifyOnly);

    // The same rule as in diceChord: the adapter write is covered by the snapshot, while the
    // dice's own scale records its undo action itself.
    if (adapter.getSelectionKind() <= KWChordConfigurationAdapter::sequencerChordKind)
        scale.setValue (drawn, notifyAndUndo);
}

void KWDiceModel::diceGlobal()
{
    // Holds the snapshots of the groups rolled below together, so that one undo takes back the
    // whole press.
    KWUndoManager::ScopedTransaction transaction (context.undoManager);

    if (! inversionsLock.getValue())
        diceInversions();

    if (! velocitiesLock.getValue())
        diceVelocities();

    // Only the group that the dice's own chord mode uses is rolled, so timings, sync timings and
    // arpeggiator are never drawn together. The timing groups test their locks inside the calls.
    switch (chordMode.getValue())
    {
        case KWChordMode::arp:
            diceArpeggiator();
            break;
        case KWChordMode::time:
            diceTimings();
            break;
        case KWChordMode::sync:
            diceSyncTimings();
            break;
        default:
            break;
    }
}

//==================================================================================================
void KWDiceModel::resetRoot()
{
    adapter.snapshotForUndo();
    // The resets write with notifyOnly because the snapshot just taken already holds the old
    // value; a second undo record is not needed.
    adapter.root.setValue (0, notifyOnly);
}

void KWDiceModel::resetScale()
{
    adapter.snapshotForUndo();
    // 2 here and 38 in resetChord repeat the initial values in the header and must change along
    // with them.
    adapter.scale.setValue (2, notifyOnly);
}

void KWDiceModel::resetChord()
{
    adapter.snapshotForUndo();
    adapter.chord.setValue (38, notifyOnly);
}

void KWDiceModel::resetChordMode()
{
    adapter.snapshotForUndo();
    adapter.chordMode.setValue (KWChordMode::time, notifyOnly);
}

void KWDiceModel::resetInversions()
{
    adapter.snapshotForUndo();
    adapter.inversions.setValue (defaultInversions(), notifyOnly);
}

void KWDiceModel::resetVelocities()
{
    KWUndoManager::ScopedTransaction transaction (context.undoManager);
    adapter.snapshotForUndo();

    // The range belongs to the dice alone, so resetting a selected chord or step must not touch
    // it. It records its own undo action, which the transaction joins to the snapshot.
    if (adapter.getSelectionKind() == KWChordConfigurationAdapter::diceKind)
        velocityRange.setValue (juce::Range<int> (20, 100), notifyAndUndo);

    adapter.velocities.setValue (VoiceValues { { 100, 100, 100, 100, 100 } }, notifyOnly);
}

void KWDiceModel::resetTimings()
{
    KWUndoManager::ScopedTransaction transaction (context.undoManager);
    adapter.snapshotForUndo();

    if (adapter.getSelectionKind() == KWChordConfigurationAdapter::diceKind)
        timingRange.setValue (juce::Range<int> (0, 100), notifyAndUndo);

    adapter.timings.setValue (VoiceValues {}, notifyOnly);
}

void KWDiceModel::resetSyncTimings()
{
    KWUndoManager::ScopedTransaction transaction (context.undoManager);
    adapter.snapshotForUndo();

    if (adapter.getSelectionKind() == KWChordConfigurationAdapter::diceKind)
        syncTimingRange.setValue (juce::Range<int> (3, 12), notifyAndUndo);

    adapter.syncTimings.setValue (VoiceValues { { 12, 12, 12, 12, 12 } }, notifyOnly);
}

void KWDiceModel::resetArpeggiator()
{
    KWUndoManager::ScopedTransaction transaction (context.undoManager);
    adapter.snapshotForUndo();

    // These writes go to the dice's own members, not through the adapter, so another selected
    // chord keeps its arpeggiator settings.
    arpeggiatorMode.setValue (KWArpeggiatorMode::random, notifyOnly);
    arpeggiatorModeInfinity.setValue (false, notifyOnly);
    arpeggiatorNoteLength.setValue (KWNoteLength::sixteenth, notifyOnly);
    // The snapshot covers the mirrored settings only; the allowed note lengths record their own
    // restore action so that the reset is undone whole.
    arpeggiatorNoteLengthTriggered.setValue (std::bitset<12> (~0ULL), notifyAndUndo);
    arpeggiatorNoteLengthTrigger.setValue (false, notifyOnly);
    arpeggiatorSwing.setValue (0, notifyOnly);
}

// The caller must clear the selection first: most resets below write through the adapter and would
// otherwise hit the selected chord, and the three ranges would keep their values.
void KWDiceModel::resetAll()
{
    KWUndoManager::ScopedTransaction transaction (context.undoManager);

    // These switches and sets are written directly, outside any snapshot, so each needs
    // notifyAndUndo to come back on undo. The outer transaction joins them with the resets that
    // follow.
    rootTrigger.setValue (false, notifyAndUndo);
    rootsTriggered.setValue (std::bitset<12> (~0ULL), notifyAndUndo);
    scaleTrigger.setValue (false, notifyAndUndo);
    scalesTriggered.setValue (std::bitset<42> (~0ULL), notifyAndUndo);
    chordTrigger.setValue (false, notifyAndUndo);
    chordsTriggered.setValue (std::bitset<52> (~0ULL), notifyAndUndo);
    inversionsInfinity.setValue (false, notifyAndUndo);
    inversionsLock.setValue (false, notifyAndUndo);
    velocitiesInfinity.setValue (false, notifyAndUndo);
    velocitiesLock.setValue (false, notifyAndUndo);
    timingsInfinity.setValue (false, notifyAndUndo);
    timingsLock.setValue (false, notifyAndUndo);

    resetRoot();
    resetScale();
    resetChord();
    resetInversions();
    resetVelocities();
    resetChordMode();
    resetTimings();
    resetArpeggiator();
    resetSyncTimings();
}

//==================================================================================================
void KWDiceModel::rollInfinityGroups()
{
    // Infinity draws a group again only while its lock is off. Passing false gives disabled voices
    // a new octave too, so one that is enabled later does not bring back an old value.
    if (inversionsInfinity.getValue() && ! inversionsLock.getValue())
        inversions.setValue (drawInversions (inversions.getValue(), false), notifyOnly);

    if (velocitiesInfinity.getValue() && ! velocitiesLock.getValue())
        velocities.setValue (drawVoices (velocityRange.getValue(), &randomInRange), notifyOnly);

    if (timingsInfinity.getValue() && ! timingsLock.getValue())
        timings.setValue (drawVoices (timingRange.getValue(), &randomInRange), notifyOnly);

    if (syncTimingsInfinity.getValue() && ! syncTimingsLock.getValue())
        syncTimings.setValue (drawVoices (syncTimingRange.getValue(), &randomInRange), notifyOnly);
}

void KWDiceModel::rollInfinity()
{
    rollInfinityGroups();
}

// Everything is written with notifyOnly, so playing notes adds no undo steps. The picks replace
// the stored settings, and the last pick stays in force after a trigger is switched off.
void KWDiceModel::rollTriggers()
{
    if (rootTrigger.getValue())
        root.setValue (pickRandomFromSet (rootsTriggered.getValue()), notifyOnly);

    if (scaleTrigger.getValue())
        scale.setValue (pickMember (scalesTriggered.getValue()), notifyOnly);

    if (chordTrigger.getValue())
        chord.setValue (pickMember (chordsTriggered.getValue()), notifyOnly);

    rollInfinityGroups();

    if (arpeggiatorModeInfinity.getValue())
        arpeggiatorMode.setValue ((KWArpeggiatorMode) nextInt (numArpeggiatorModes - 1), notifyOnly);

    if (arpeggiatorNoteLengthTrigger.getValue())
        arpeggiatorNoteLength.setValue ((KWNoteLength) pickRandomFromSet (arpeggiatorNoteLengthTriggered.getValue()), notifyOnly);
}

// Chord and dice switches are combined per group. The result says that a draw took place, not that
// a value changed, since a draw can repeat the old one.
bool KWDiceModel::rollChordInfinity (KWChord& target) const
{
    const auto drawn = [] (std::uint8_t chordInfinity, bool diceInfinity, bool diceLock, std::uint8_t chordLock)
    {
        // Either infinity switch is enough to start a draw and either lock is enough to stop it: a
        // chord with its own infinity on still keeps its values while the dice's lock is on.
        return (chordInfinity != 0 || diceInfinity) && ! diceLock && chordLock == 0;
    };

    const auto drawInversion = drawn (target.inversionsInfinity, inversionsInfinity.getValue(), inversionsLock.getValue(), target.inversionsLock);
    const auto drawVelocity = drawn (target.velocitiesInfinity, velocitiesInfinity.getValue(), velocitiesLock.getValue(), target.velocitiesLock);
    const auto drawTiming = drawn (target.timingsInfinity, timingsInfinity.getValue(), timingsLock.getValue(), target.timingsLock);
    const auto drawSyncTiming = drawn (target.syncTimingsInfinity, syncTimingsInfinity.getValue(), syncTimingsLock.getValue(), target.syncTimingsLock);

    // The ranges are read once before the loop, so all five voices draw from the same range even
    // if a panel changes it meanwhile.
    const auto velocityDraws = velocityRange.getValue();
    const auto timingDraws = timingRange.getValue();
    const auto syncTimingDraws = syncTimingRange.getValue();

    for (std::size_t i = 0; i < (std::size_t) KWChord::numVoices; ++i)
    {
        // Only the octave is replaced; whether the voice is enabled stays as the chord has it.
        if (drawInversion)
            target.inversions[i].octave = (std::int8_t) (nextInt (3) - 1);

        if (drawVelocity)
            target.velocities[i] = toByte (randomInRange (velocityDraws));

        if (drawTiming)
            target.timings[i] = toByte (randomInRange (timingDraws));

        if (drawSyncTiming)
            target.syncTimings[i] = toByte (randomSyncTiming (syncTimingDraws));
    }

    // Mode and note length have no lock, so either switch alone decides. They are drawn once per
    // chord, outside the voice loop.
    const auto drawMode = target.arpeggiatorModeInfinity != 0 || arpeggiatorModeInfinity.getValue();

    if (drawMode)
        target.arpeggiatorMode = (KWArpeggiatorMode) nextInt (numArpeggiatorModes - 1);

    const auto drawNoteLength = target.arpeggiatorNoteLengthTrigger != 0 || arpeggiatorNoteLengthTrigger.getValue();

    if (drawNoteLength)
        target.arpeggiatorNoteLength = (KWNoteLength) pickRandomFromSet (arpeggiatorNoteLengthTriggered.getValue());

    return drawInversion || drawVelocity || drawTiming || drawSyncTiming || drawMode || drawNoteLength;
}

//==================================================================================================
void KWDiceModel::generateSequence (bool undoable) { KWSequenceGenerator::generateSequence (*this, undoable); }

void KWDiceModel::rollSequenceNotes() { KWSequenceGenerator::rollSequenceNotes (*this); }

void KWDiceModel::applyToSequence() { KWSequenceGenerator::applyToSequence (*this); }

void KWDiceModel::setSequenceChordMode (KWChordMode mode) { KWSequenceGenerator::setSequenceChordMode (*this, mode); }

// Passes on the generator's answer, so a caller can tell whether the step at index was drawn
// again.
bool KWDiceModel::rollSequenceStep (int index) { return KWSequenceGenerator::rollSequenceStep (*this, index); }
