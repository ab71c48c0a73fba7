/*
 * Builds the sequencer's chord pattern from the dice settings and rewrites parts of it on request.
 * generateSequence() runs the full path: fetchRhythm() reads the onsets, buildOnsets() fits them
 * to the step count, layoutChords() turns them into chords with a start and a length, and
 * fillChord() writes voices, modes and notes. The other entry points that change the pattern copy
 * it, edit some fields and set it back whole. Onset lists are filled through insertOnset(), which
 * keeps them sorted and free of duplicates as the binary searches require.
 */
#include "engine/KWSequenceGenerator.h"

#include <algorithm>

#include "core/KWPreparedRhythm.h"
#include "core/KWRandom.h"
#include "core/KWSequencerModel.h"
#include "core/KWStepSequence.h"
#include "engine/KWDiceModel.h"
#include "engine/KWEngineContext.h"

namespace KWSequenceGenerator
{
namespace
{
    using KWWriteFlags::notifyAndUndo;
    using KWWriteFlags::notifyOnly;
    constexpr int tableSteps = KWStepSequence::numSteps;

    using KWChordFields::toByte;

    // Moves a position or length from a grid of `from` steps to one of `to` steps, cutting the
    // fraction: 3 of 16 on 12 steps is 2.25, so 2. `from` must not be 0; buildOnsets() returns
    // earlier for such a rhythm.
    int scaled (int value, int from, int to) noexcept
    {
        return (int) ((double) value / (double) from * (double) to);
    }

    bool containsOnset (const OnsetList& set, Onset onset) noexcept
    {
        return std::binary_search (set.begin(), set.end(), onset);
    }

    /** Everything the fill reads of the dice, each array copied once under its lock. */
    struct DiceSettings
    {
        KWDiceModel::Inversions inversions;
        KWDiceModel::VoiceValues velocities, timings, syncTimings;
        juce::Range<int> velocityRange, timingRange, syncTimingRange;
        // An infinity flag asks for random values and a lock forbids them; fillChord() combines
        // both with the chord's own lock.
        bool inversionsInfinity, inversionsLock, velocitiesInfinity, velocitiesLock;
        bool timingsInfinity, timingsLock, syncTimingsInfinity, syncTimingsLock;
        KWChordMode chordMode;
        KWArpeggiatorMode arpeggiatorMode;
        bool arpeggiatorModeInfinity;
        KWNoteLength arpeggiatorNoteLength;
        bool arpeggiatorNoteLengthTrigger;
        std::bitset<12> arpeggiatorNoteLengthTriggered;
        int swing, root, scale, chord;
        bool absolute;

        // Taken once before the chords are filled, so that all chords of one pattern are written
        // from the same settings.
        explicit DiceSettings (const KWDiceModel& d)
            : inversions (d.inversions.getValue()), velocities (d.velocities.getValue()), timings (d.timings.getValue()), syncTimings (d.syncTimings.getValue()), velocityRange (d.velocityRange.getValue()), timingRange (d.timingRange.getValue()), syncTimingRange (d.syncTimingRange.getValue()), inversionsInfinity (d.inversionsInfinity.getValue()), inversionsLock (d.inversionsLock.getValue()), velocitiesInfinity (d.velocitiesInfinity.getValue()), velocitiesLock (d.velocitiesLock.getValue()), timingsInfinity (d.timingsInfinity.getValue()), timingsLock (d.timingsLock.getValue()), syncTimingsInfinity (d.syncTimingsInfinity.getValue()), syncTimingsLock (d.syncTimingsLock.getValue()), chordMode (d.chordMode.getValue()), arpeggiatorMode (d.arpeggiatorMode.getValue()), arpeggiatorModeInfinity (d.arpeggiatorModeInfinity.getValue()), arpeggiatorNoteLength (d.arpeggiatorNoteLength.getValue()), arpeggiatorNoteLengthTrigger (d.arpeggiatorNoteLengthTrigger.getValue()), arpeggiatorNoteLengthTriggered (d.arpeggiatorNoteLengthTriggered.getValue()), swing (d.arpeggiatorSwing.getValue()), root (d.root.getValue()), scale (d.scale.getValue()), chord (d.chord.getValue()), absolute (d.absoluteChordRoot.getValue())
        {
        }
    };

    // Writes one chord in place. While the layout is unchanged, a voice group whose chord lock is
    // set keeps its values. After a new layout every group is written, because the chord is then a
    // fresh one with nothing to keep. Mode, arpeggiator, note and key fields are written in both
    // cases.
    void fillChord (KWChord& c, const DiceSettings& d, bool layoutChanged, std::uint8_t note) noexcept
    {
        // A locked chord in a new layout therefore gets the dice's current values, not random
        // ones.
        const auto drawn = [] (bool diceInfinity, bool diceLock, std::uint8_t chordLock)
        { return diceInfinity && ! diceLock && chordLock == 0; };

        const auto drawInversion = drawn (d.inversionsInfinity, d.inversionsLock, c.inversionsLock);
        const auto drawVelocity = drawn (d.velocitiesInfinity, d.velocitiesLock, c.velocitiesLock);
        const auto drawTiming = drawn (d.timingsInfinity, d.timingsLock, c.timingsLock);
        const auto drawSyncTiming = drawn (d.syncTimingsInfinity, d.syncTimingsLock, c.syncTimingsLock);

        for (std::size_t v = 0; v < (std::size_t) KWChord::numVoices; ++v)
        {
            if (layoutChanged || c.inversionsLock == 0)
            {
                c.inversions[v].enabled = d.inversions[v].first ? 1 : 0;
                // Only the octave is drawn, as -1, 0 or 1; which voices are enabled comes from the
                // dice even with infinity on.
                c.inversions[v].octave = (std::int8_t) (drawInversion ? KWDiceModel::nextInt (3) - 1 : d.inversions[v].second);
            }

            if (layoutChanged || c.velocitiesLock == 0)
                c.velocities[v] = toByte (drawVelocity ? KWDiceModel::randomInRange (d.velocityRange) : d.velocities[v]);

            if (layoutChanged || c.timingsLock == 0)
                c.timings[v] = toByte (drawTiming ? KWDiceModel::randomInRange (d.timingRange) : d.timings[v]);

            if (layoutChanged || c.syncTimingsLock == 0)
                c.syncTimings[v] = toByte (drawSyncTiming ? KWDiceModel::randomSyncTiming (d.syncTimingRange) : d.syncTimings[v]);
        }

        c.mode = d.chordMode;
        // Drawn chord by chord, so the chords of one pattern can differ in arpeggiator mode and
        // note length. No lock is consulted for either.
        c.arpeggiatorMode = d.arpeggiatorModeInfinity ? (KWArpeggiatorMode) KWDiceModel::nextInt (5) : d.arpeggiatorMode;
        c.arpeggiatorNoteLength = d.arpeggiatorNoteLengthTrigger ? (KWNoteLength) pickRandomFromSet (d.arpeggiatorNoteLengthTriggered)
                                                                 : d.arpeggiatorNoteLength;
        c.arpeggiatorSwing = toByte (d.swing);
        c.note = note;
        c.root = toByte (d.root);
        c.scale = toByte (d.scale);
        c.chord = toByte (d.chord);
        c.absolute = d.absolute ? 1 : 0;
    }

    // Compares only where chords start and how long they are. Patterns that differ in notes or
    // voices still count as the same layout, which is what lets generateSequence() keep the old
    // chords and their locks.
    bool sameLayout (const KWChordList64& a, const KWChordList64& b) noexcept
    {
        if (a.size() != b.size())
            return false;

        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].firstStep != b[i].firstStep || a[i].steps != b[i].steps)
                return false;

        return true;
    }

    Keys keysOf (const KWDiceModel& dice)
    {
        return makeKeys (dice.root.getValue(), dice.absoluteChordRoot.getValue(), dice.context.sequencer.noteProgression.getValue());
    }
} // namespace

//==================================================================================================
bool insertOnset (OnsetList& set, Onset onset) noexcept
{
    // A full list is refused before the insertion, so it never has to grow. In this case, as for a
    // slot beyond the table or a duplicate, false is returned and the list stays as it was.
    if (onset.first >= tableSteps || set.size() == set.capacity())
        return false;

    const auto at = std::lower_bound (set.begin(), set.end(), onset);

    if (at != set.end() && *at == onset)
        return false;

    set.insert (at, onset);
    return true;
}

// Fills `out` in one of four ways: random steps, the rhythm as it stands, a rhythm below
// firstUserRhythm with rescaled positions, or a user rhythm with rescaled positions and lengths. A
// length of 0 leaves it to layoutChords() to stretch the chord to the next onset.
void buildOnsets (int rhythmIndex, int rhythmSteps, const OnsetList& rhythm, int steps, int chordsCount, OnsetList& out) noexcept
{
    out.clear();
    const auto s = juce::jlimit (1, tableSteps, steps);

    if (rhythmIndex == randomRhythm)
    {
        // Step 0 is set before any draw, so the pattern starts with a chord and has at least one
        // even when chordsCount is 0. The candidates begin at 1 for that reason.
        insertOnset (out, { 0, 0 });

        boost::container::static_vector<std::uint8_t, tableSteps> candidates;

        for (int step = 1; step < s; ++step)
            candidates.push_back ((std::uint8_t) step);

        // With more chords than steps the candidates run out first: then every step is an onset.
        while ((int) out.size() < chordsCount && ! candidates.empty())
        {
            // Erasing the drawn step rules out a second draw of it, so each pass adds a new onset.
            // The draw order does not matter, as insertOnset() sorts.
            const auto i = KWDiceModel::nextInt ((int) candidates.size());
            insertOnset (out, { candidates[(std::size_t) i], 0 });
            candidates.erase (candidates.begin() + i);
        }

        return;
    }

    // A rhythm written for 0 steps has no scale to take its slots from: they stay as they are.
    if (s == rhythmSteps || rhythmSteps <= 0)
    {
        for (const auto& onset : rhythm)
            insertOnset (out, onset);

        return;
    }

    if (rhythmIndex < firstUserRhythm)
    {
        for (const auto& onset : rhythm)
        {
            auto p = scaled (onset.first, rhythmSteps, s);

            // Shrinking can put two onsets on one step: from 16 to 8 steps, 4 and 5 both give 2,
            // so the second moves on to 3. An onset that finds no free step before the end is left
            // out.
            while (p < s && containsOnset (out, { toByte (p), 0 }))
                p = p + 1 < s ? p + 1 : s;

            if (p < s)
                insertOnset (out, { toByte (p), 0 });
        }

        return;
    }

    // The running end is kept as a plain int: a byte would wrap and start a slot over again.
    auto end = 0;

    for (const auto& onset : rhythm)
    {
        // Starting no earlier than the previous end keeps slots from overlapping. From 16 to 8
        // steps, slots of one step at 0 and 1 both scale to position 0 and length 0; they become
        // one step at 0 and one step at 1.
        const auto p = juce::jmax (end, scaled (onset.first, rhythmSteps, s));

        // The rhythm is sorted, so no later slot could fit either. Stopping here also keeps the
        // upper limit of the length below at 1 or more.
        if (p >= tableSteps)
            break;

        const auto length = juce::jlimit (1, tableSteps - p, scaled (onset.second, rhythmSteps, s));
        end = p + length;
        insertOnset (out, { toByte (p), toByte (length) });
    }
}

void layoutChords (const OnsetList& onsets, int steps, KWChordList64& out) noexcept
{
    out.clear();
    const auto s = juce::jlimit (1, tableSteps, steps);
    // At most one chord per step, even when the onset list is longer than the pattern.
    const auto count = juce::jmin ((std::size_t) s, onsets.size());

    for (std::size_t k = 0; k < count; ++k)
    {
        const auto p = (int) onsets[k].first;
        auto length = (int) onsets[k].second;

        // With 8 steps, onsets 0, 4 and 6 of length 0 give chords of 4, 2 and 2 steps. The lower
        // limit of 1 covers an onset at or past the last step, where the difference would be 0 or
        // negative.
        if (length == 0)
        {
            const auto next = k + 1 < onsets.size() ? (int) onsets[k + 1].first : s;
            length = juce::jmax (1, next - p);
        }

        KWChord c;
        c.firstStep = toByte (p);
        c.steps = toByte (length);
        out.push_back (c);
    }
}

Keys makeKeys (int root, bool absolute, const KWNoteProgression& progression) noexcept
{
    Keys result;

    // Absolute keys wrap at 24, not 12: root 9 with note 5 gives 14, which stays in the second
    // octave instead of folding to 2.
    for (int j = 0; j < 12; ++j)
        if (progression.notes.test ((std::size_t) j))
            result.keys[(std::size_t) result.numKeys++] = absolute ? (root + j) % 24 : j;

    // An empty selection stands for all twelve notes, so numKeys is at least 1 and noteFor() has
    // something to draw from.
    if (result.numKeys == 0)
    {
        for (int j = 0; j < 12; ++j)
            result.keys[(std::size_t) j] = j;

        result.numKeys = 12;
    }

    // Entries keep their sequence and their repeats, since noteFor() steps through them by chord
    // index.
    for (auto e : progression.order)
        result.order.push_back (absolute ? (root + e) % 24 : e);

    result.randomize = progression.randomize;
    return result;
}

// Without an order, or with randomize on, each call draws anew, so neighbouring chords may share a
// note. Otherwise the order is cycled: with 3 entries, index 4 takes the second. The test for an
// empty order also keeps the modulo from dividing by zero. `index` must not be negative.
std::uint8_t noteFor (const Keys& keys, int index) noexcept
{
    if (keys.randomize || keys.order.empty())
        return toByte (60 + keys.keys[(std::size_t) KWDiceModel::nextInt (keys.numKeys)]);

    return toByte (60 + keys.order[(std::size_t) index % keys.order.size()]);
}

// Both outputs are written even when the result is false. Passing the steps through insertOnset()
// gives a sorted list without duplicates, whatever order the host delivers them in.
bool fetchRhythm (const KWEngineHost& host, int index, std::uint8_t& stepsCount, OnsetList& onsets) noexcept
{
    KWPreparedRhythm rhythm;
    const auto found = host.getPreparedRhythm (index, rhythm);

    stepsCount = rhythm.stepsCount;
    onsets.clear();

    for (const auto& onset : rhythm.steps)
        insertOnset (onsets, onset);

    return found;
}

//==================================================================================================
void generateSequence (KWDiceModel& dice, bool undoable)
{
    auto& context = dice.context;
    auto& sequencer = context.sequencer;

    dice.adapter.deselectStep();

    const auto steps = sequencer.steps.getValue();
    auto rhythmIndex = sequencer.rhythmicPreset.getValue();
    const auto chordsCount = sequencer.chordsCount.getValue();

    std::uint8_t rhythmSteps = 0;
    OnsetList rhythm;

    // A rhythm that cannot be found becomes a random one, so a pattern still comes out.
    // chordsCount matters only on that path; otherwise the rhythm decides the number of chords.
    if (! fetchRhythm (context.host, rhythmIndex, rhythmSteps, rhythm))
        rhythmIndex = randomRhythm;

    const auto keys = keysOf (dice);

    KWUndoManager::ScopedTransaction transaction (context.undoManager);

    auto pattern = sequencer.zadurOzazid.getValue();

    OnsetList onsets;
    buildOnsets (rhythmIndex, rhythmSteps, rhythm, steps, chordsCount, onsets);

    KWChordList64 laidOut;
    layoutChords (onsets, steps, laidOut);

    const auto layoutChanged = ! sameLayout (pattern, laidOut);

    // With an equal layout the old chords stay, because fillChord() reads their locks. A new
    // layout offers no chord-to-chord match, so it starts from blank chords.
    if (layoutChanged)
        pattern = laidOut;

    const DiceSettings settings (dice);

    for (std::size_t i = 0; i < pattern.size(); ++i)
        fillChord (pattern[i], settings, layoutChanged, noteFor (keys, (int) i));

    // The pattern is completed in a local copy and set once, so listeners do not see a half-filled
    // one.
    sequencer.zadurOzazid.setValue (pattern, undoable ? notifyAndUndo : notifyOnly);

    // The user asked for this pattern (the undoable call from the panels): its row fades in
    // slowly; MIDI control and the infinity re-roll refresh it quickly, whatever the layout.
    if (undoable)
        dice.sequenceGenerated.emit();
    else
        dice.sequenceRefreshed.emit();
}

// Gives each chord a new note and leaves layout, voices and modes alone; chord locks are not
// consulted. With a fixed order and no randomize the result depends on the chord index alone, so a
// repeated call yields the same notes.
void rollSequenceNotes (KWDiceModel& dice)
{
    dice.adapter.deselectStep();

    const auto keys = keysOf (dice);
    auto& pattern = dice.context.sequencer.zadurOzazid;
    auto chords = pattern.getValue();

    for (std::size_t i = 0; i < chords.size(); ++i)
        chords[i].note = noteFor (keys, (int) i);

    pattern.setValue (chords, notifyAndUndo);
    dice.sequenceRefreshed.emit();
}

// Copies the dice's voice values into the existing chords without an undo entry. The test is each
// chord's own infinity flag, group by group, not its lock as in fillChord(): a chord with velocity
// infinity on keeps its velocities but can still take new timings.
void applyToSequence (KWDiceModel& dice)
{
    const auto inversions = dice.inversions.getValue();
    const auto velocities = dice.velocities.getValue();
    const auto timings = dice.timings.getValue();
    const auto syncTimings = dice.syncTimings.getValue();

    auto& pattern = dice.context.sequencer.zadurOzazid;
    auto chords = pattern.getValue();

    for (auto& c : chords)
    {
        for (std::size_t v = 0; v < (std::size_t) KWChord::numVoices; ++v)
        {
            if (c.inversionsInfinity == 0)
            {
                c.inversions[v].enabled = inversions[v].first ? 1 : 0;
                c.inversions[v].octave = (std::int8_t) inversions[v].second;
            }

            if (c.velocitiesInfinity == 0)
                c.velocities[v] = toByte (velocities[v]);

            if (c.timingsInfinity == 0)
                c.timings[v] = toByte (timings[v]);

            if (c.syncTimingsInfinity == 0)
                c.syncTimings[v] = toByte (syncTimings[v]);
        }
    }

    pattern.setValue (chords, notifyOnly);
}

// Changes the mode of the chords already in the pattern. The dice's own chordMode is not touched,
// and the next generateSequence() writes that one over the value set here.
void setSequenceChordMode (KWDiceModel& dice, KWChordMode mode)
{
    auto& pattern = dice.context.sequencer.zadurOzazid;
    auto chords = pattern.getValue();

    for (auto& c : chords)
        c.mode = mode;

    pattern.setValue (chords, notifyOnly);
}

bool rollSequenceStep (KWDiceModel& dice, int index)
{
    auto& pattern = dice.context.sequencer.zadurOzazid;
    auto chords = pattern.getValue();

    if (index < 0 || (std::size_t) index >= chords.size())
        return false;

    // The roll works on the local copy, so when it reports false the stored pattern is unchanged
    // and nobody is notified.
    if (! dice.rollChordInfinity (chords[(std::size_t) index]))
        return false;

    pattern.setValue (chords, notifyOnly);
    return true;
}
} // namespace KWSequenceGenerator
