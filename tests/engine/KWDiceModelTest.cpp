/*
 * Presses a dice model's buttons on a rig built afresh for each test and compares its settings
 * with what locks, infinity switches, triggers and ranges should allow. Settings are prepared by
 * writing values with notifyOnly. A dice, roll or reset call then changes them, and the result is
 * read back through getValue, through a chord from createChord, or after an undo. Most draws come
 * from the generator returned by getThreadRandom, seeded before each test body, so a test that
 * counts or compares random results repeats exactly. The undo tests rely on notifyOnly writes
 * adding no step of their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "core/KWRandom.h"
#include "core/KWScopedDeferNotifications.h"
#include "core/KWTheoryTables.h"
#include "engine/KWDiceModel.h"
#include "helpers/EngineRig.h"
#include "helpers/MessagePump.h"

namespace KWDiceModelTests
{
using KWWriteFlags::notifyOnly;

// Gives each test its own rig and short names for the parts it uses. The rig has to stay the first
// member: members are initialised in declaration order, and both references bind into the object
// it owns.
class DiceModel : public ::testing::Test
{
protected:
    // Runs after the members are built, so the sequence starts at the same point even if building
    // the rig draws numbers. Only the calling thread's generator is seeded here; the test that
    // starts its own thread seeds that one itself.
    void SetUp() override { getThreadRandom().setSeed (1234); }

    std::unique_ptr<EngineRig> rig = std::make_unique<EngineRig>();
    EngineRig& manager = *rig;
    KWDiceModel& dice = manager.dice;
};

// One row for the two range tests: start and end go in as a juce::Range, while lowest and highest
// are the extremes that the draws must reach. Both are compared exactly, so a row fails when a
// value falls outside and also when an end is missed.
struct RangeCase
{
    const char* name;
    int start, end;
    int lowest, highest;
};

TEST_F (DiceModel, FreshInstanceAllowsEverythingAndBuildsMinorSeventhAddElevenOnC)
{
    EXPECT_TRUE (dice.rootsTriggered.getValue().all());
    EXPECT_TRUE (dice.scalesTriggered.getValue().all());
    EXPECT_TRUE (dice.chordsTriggered.getValue().all());
    EXPECT_TRUE (dice.arpeggiatorNoteLengthTriggered.getValue().all());

    EXPECT_STREQ (noteNames[(std::size_t) dice.root.getValue()], "C");
    EXPECT_STREQ (scaleTable[(std::size_t) dice.scale.getValue()].name, "Minor");
    // Chord 38 is an index into chordTypeTable, and the next check ties it to a name. Inserting or
    // moving a row above it would change the default chord, and this pair of checks would show it.
    EXPECT_EQ (dice.chord.getValue(), 38);
    EXPECT_STREQ (chordTypeTable[38].name, "m7add11");
}

// The start is scaled up before the draw and the end is not: 60 to 100 yields 62 to 100, while 20
// stays 20 after rounding down. Scaling can carry the start past the end, as with 100 to 101, and
// then the scaled start, 104, is the only result. Equal ends skip the scaling, so 50 to 50 gives
// 50.
TEST_F (DiceModel, RandomInRangeScalesOnlyTheStart)
{
    const RangeCase cases[] = {
        { "equal ends", 50, 50, 50, 50 },
        { "full range", 0, 127, 0, 127 },
        { "default velocities", 20, 100, 20, 100 },
        { "scaled start", 60, 100, 62, 100 },
        { "start scaled past the end", 100, 101, 104, 104 },
        { "start scaled to the top", 122, 127, 127, 127 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::set<int> seen;

        // The full range has 128 values, so 400 draws could by chance miss 0 or 127. The fixed
        // seed decides this once for all runs; changing the seed or the order of the rows can make
        // a correct function fail here.
        for (int i = 0; i < 400; ++i)
            seen.insert (KWDiceModel::randomInRange (juce::Range<int> (c.start, c.end)));

        EXPECT_EQ (*seen.begin(), c.lowest);
        EXPECT_EQ (*seen.rbegin(), c.highest);
    }
}

// An end of 12 can be drawn, but a lower end cannot: 3 to 12 reaches 12, while 3 to 11 stops at 10
// and 5 to 6 leaves only 5. Equal ends return that value.
TEST_F (DiceModel, RandomSyncTimingExcludesAnEndBelowTwelve)
{
    const RangeCase cases[] = {
        { "equal ends", 12, 12, 12, 12 },
        { "full range", 0, 12, 0, 12 },
        { "default range", 3, 12, 3, 12 },
        { "end eleven", 3, 11, 3, 10 },
        { "end six", 5, 6, 5, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::set<int> seen;

        for (int i = 0; i < 400; ++i)
            seen.insert (KWDiceModel::randomSyncTiming (juce::Range<int> (c.start, c.end)));

        EXPECT_EQ (*seen.begin(), c.lowest);
        EXPECT_EQ (*seen.rbegin(), c.highest);
    }
}

// Takes one number after three calls that have nothing to choose, then reseeds and takes the first
// number again. The two agree only if the calls left the generator where it was; a single hidden
// draw would shift every later result of a seeded sequence.
TEST_F (DiceModel, EqualEndsDrawNothingFromTheGenerator)
{
    auto& random = getThreadRandom();
    random.setSeed (99);
    KWDiceModel::randomInRange (juce::Range<int> (50, 50));
    KWDiceModel::randomSyncTiming (juce::Range<int> (12, 12));
    KWDiceModel::nextInt (0);
    const auto next = random.nextInt (1000000);

    random.setSeed (99);
    EXPECT_EQ (random.nextInt (1000000), next);
}

// A chord made from the dice takes the current values, but starts with its own switches off even
// when those of the dice are on. Otherwise a chord would carry a lock or an infinity that nobody
// had set on the chord itself.
TEST_F (DiceModel, CreateChordCopiesTheSettingsButNoSwitches)
{
    dice.inversionsInfinity.setValue (true, notifyOnly);
    dice.velocitiesLock.setValue (true, notifyOnly);
    dice.syncTimingsInfinity.setValue (true, notifyOnly);
    dice.arpeggiatorModeInfinity.setValue (true, notifyOnly);
    dice.arpeggiatorNoteLengthTrigger.setValue (true, notifyOnly);

    const auto chord = dice.createChord (72);

    EXPECT_EQ (chord.note, 72);
    for (int i = 0; i < KWChord::numVoices; ++i)
    {
        EXPECT_EQ (chord.inversions[(std::size_t) i].enabled, 1);
        EXPECT_EQ (chord.inversions[(std::size_t) i].octave, 0);
        EXPECT_EQ (chord.velocities[(std::size_t) i], 100);
        EXPECT_EQ (chord.timings[(std::size_t) i], 0);
        EXPECT_EQ (chord.syncTimings[(std::size_t) i], 12);
    }
    EXPECT_EQ (chord.mode, KWChordMode::time);
    EXPECT_EQ (chord.arpeggiatorMode, KWArpeggiatorMode::random);
    EXPECT_EQ (chord.arpeggiatorNoteLength, KWNoteLength::sixteenth);
    EXPECT_EQ (chord.arpeggiatorSwing, 0);
    EXPECT_EQ (chord.root, 0);
    EXPECT_EQ (chord.scale, 2);
    EXPECT_EQ (chord.chord, 38);
    EXPECT_EQ (chord.absolute, 0);
    EXPECT_EQ (chord.firstStep, 0);
    EXPECT_EQ (chord.steps, 0);
    // The ten switches are added up, so one sum of 0 shows that all are off. A failure tells how
    // many were copied but not which.
    EXPECT_EQ (chord.inversionsInfinity + chord.inversionsLock + chord.velocitiesInfinity + chord.velocitiesLock
                   + chord.timingsInfinity + chord.timingsLock + chord.syncTimingsInfinity + chord.syncTimingsLock
                   + chord.arpeggiatorModeInfinity + chord.arpeggiatorNoteLengthTrigger,
               0);
}

// Turns on the lock and the infinity of all four voice groups together, so it also shows that the
// lock wins. Each call that could draw a group is then made, and the groups must still hold the
// values written at the start.
TEST_F (DiceModel, LocksKeepTheirGroupsThroughEveryDiceAndReRoll)
{
    const KWDiceModel::Inversions inversions { { { true, 1 }, { false, -1 }, { true, 1 }, { true, -1 }, { true, 1 } } };
    // Velocities 1 to 5 lie below the default range of 20 to 100, and sync timings 0 to 2 lie
    // below the default start of 3, so a redraw from the default ranges could not reproduce these
    // sets by chance.
    const KWDiceModel::VoiceValues velocities { { 1, 2, 3, 4, 5 } };
    const KWDiceModel::VoiceValues timings { { 6, 7, 8, 9, 10 } };
    const KWDiceModel::VoiceValues syncTimings { { 0, 1, 2, 3, 4 } };

    dice.inversions.setValue (inversions, notifyOnly);
    dice.velocities.setValue (velocities, notifyOnly);
    dice.timings.setValue (timings, notifyOnly);
    dice.syncTimings.setValue (syncTimings, notifyOnly);

    for (auto* lock : { &dice.inversionsLock, &dice.velocitiesLock, &dice.timingsLock, &dice.syncTimingsLock })
        lock->setValue (true, notifyOnly);
    for (auto* infinity : { &dice.inversionsInfinity, &dice.velocitiesInfinity, &dice.timingsInfinity, &dice.syncTimingsInfinity })
        infinity->setValue (true, notifyOnly);

    // The global dice are pressed once in each chord mode, so the locks are tested whichever
    // groups a mode makes them draw.
    for (auto mode : { KWChordMode::arp, KWChordMode::time, KWChordMode::sync })
    {
        dice.chordMode.setValue (mode, notifyOnly);
        dice.diceGlobal();
    }
    dice.diceInversions();
    dice.diceVelocities();
    dice.diceTimings();
    dice.diceSyncTimings();
    dice.rollInfinity();
    dice.rollTriggers();

    EXPECT_EQ (dice.inversions.getValue(), inversions);
    EXPECT_EQ (dice.velocities.getValue(), velocities);
    EXPECT_EQ (dice.timings.getValue(), timings);
    EXPECT_EQ (dice.syncTimings.getValue(), syncTimings);

    // A generated chord: the dice's locks hold its groups even with its own infinity on, and its
    // own locks hold them against the dice's infinity.
    KWChord generated;
    generated.velocities = { { 11, 12, 13, 14, 15 } };
    generated.velocitiesInfinity = 1;
    EXPECT_FALSE (dice.rollChordInfinity (generated));
    EXPECT_EQ (generated.velocities[0], 11);

    // With the velocity lock of the dice released, only the chord's own lock stands against both
    // infinities. The other three groups are still locked on the dice, so a false result means
    // that nothing at all was drawn.
    dice.velocitiesLock.setValue (false, notifyOnly);
    generated.velocitiesLock = 1;
    EXPECT_FALSE (dice.rollChordInfinity (generated));
    EXPECT_EQ (generated.velocities[4], 15);
}

TEST_F (DiceModel, InfinityGroupsAreDrawnAgainAtEveryReRoll)
{
    dice.velocityRange.setValue (juce::Range<int> (0, 127), notifyOnly);
    dice.timingRange.setValue (juce::Range<int> (0, 127), notifyOnly);
    for (auto* infinity : { &dice.inversionsInfinity, &dice.velocitiesInfinity, &dice.timingsInfinity, &dice.syncTimingsInfinity })
        infinity->setValue (true, notifyOnly);

    std::set<KWDiceModel::VoiceValues> velocities, timings, syncTimings;
    std::set<KWDiceModel::Inversions> inversions;

    // Even turns call rollInfinity and odd turns call rollTriggers, because both must redraw the
    // groups whose infinity is on. If one of them skipped a group, that group would give about
    // four different sets in eight turns and miss the counts below.
    for (int i = 0; i < 8; ++i)
    {
        if (i % 2 == 0)
            dice.rollInfinity();
        else
            dice.rollTriggers();

        inversions.insert (dice.inversions.getValue());
        velocities.insert (dice.velocities.getValue());
        timings.insert (dice.timings.getValue());
        syncTimings.insert (dice.syncTimings.getValue());
    }

    // Velocities and timings are drawn over the widest range, so eight turns must give eight
    // different sets. Sync timings and inversions have fewer possible values per voice, and their
    // bounds leave room for a few repeats.
    EXPECT_EQ (velocities.size(), 8u);
    EXPECT_EQ (timings.size(), 8u);
    EXPECT_GT (syncTimings.size(), 4u);
    EXPECT_GT (inversions.size(), 4u);

    for (const auto& v : syncTimings)
        for (auto t : v)
            EXPECT_TRUE (t >= 3 && t <= 12);

    // A generated chord whose own switches are off follows the dice's infinity.
    KWChord generated;
    generated.velocities = { { 0, 0, 0, 0, 0 } };
    // The start of 120 is scaled to 124 before the draw, which is why the check below asks for at
    // least 124 and not 120. The chord begins at 0, so a voice that was left out would fail.
    dice.velocityRange.setValue (juce::Range<int> (120, 127), notifyOnly);
    EXPECT_TRUE (dice.rollChordInfinity (generated));
    for (auto v : generated.velocities)
        EXPECT_GE (v, 124);
}

// Only the sync timings of the chord have infinity on, so they change while the velocities stay at
// 100. The range 5 to 6 excludes its end, so each voice must become 5 and the result does not
// depend on the seed. Setting the chord's lock then stops the draw even though its infinity is
// still on.
TEST_F (DiceModel, RollChordInfinityDrawsOnlyWhatIsSwitchedOn)
{
    KWChord generated;
    generated.syncTimings = { { 0, 0, 0, 0, 0 } };
    generated.syncTimingsInfinity = 1;
    dice.syncTimingRange.setValue (juce::Range<int> (5, 6), notifyOnly);

    EXPECT_TRUE (dice.rollChordInfinity (generated));
    for (auto t : generated.syncTimings)
        EXPECT_EQ (t, 5);
    EXPECT_EQ (generated.velocities[0], 100);

    generated.syncTimingsLock = 1;
    EXPECT_FALSE (dice.rollChordInfinity (generated));
}

TEST_F (DiceModel, TriggersTakeARandomMemberOfTheirAllowedSetAtEveryNote)
{
    dice.rootTrigger.setValue (true, notifyOnly);
    dice.rootsTriggered.setValue (std::bitset<12> ((1u << 2) | (1u << 7)), notifyOnly);
    dice.chordTrigger.setValue (true, notifyOnly);
    // The masks for the chords need 1ull: shifting a 32-bit 1u by 40 or 51 places would be
    // undefined. Bit n allows row n, so this set admits chords 40 and 51 alone.
    dice.chordsTriggered.setValue (std::bitset<52> ((1ull << 40) | (1ull << 51)), notifyOnly);
    dice.arpeggiatorNoteLengthTrigger.setValue (true, notifyOnly);
    // With a single bit set there is nothing to choose, so each roll must give the note length
    // with index 9, thirtySecond.
    dice.arpeggiatorNoteLengthTriggered.setValue (std::bitset<12> (1u << 9), notifyOnly);
    dice.arpeggiatorModeInfinity.setValue (true, notifyOnly);

    std::set<int> roots, chords, modes;

    for (int i = 0; i < 200; ++i)
    {
        dice.rollTriggers();
        roots.insert (dice.root.getValue());
        chords.insert (dice.chord.getValue());
        modes.insert ((int) dice.arpeggiatorMode.getValue());
        EXPECT_EQ (dice.arpeggiatorNoteLength.getValue(), KWNoteLength::thirtySecond);
    }

    EXPECT_EQ (roots, (std::set<int> { 2, 7 }));
    EXPECT_EQ (chords, (std::set<int> { 40, 51 }));
    // Infinity draws the arpeggiator mode from the first five values only. A press of the
    // arpeggiator dice, tested further down, reaches six.
    EXPECT_EQ (modes, (std::set<int> { 0, 1, 2, 3, 4 }));

    // An empty allowed set picks the first row rather than keeping the old setting.
    dice.scale.setValue (9, notifyOnly);
    dice.scaleTrigger.setValue (true, notifyOnly);
    dice.scalesTriggered.setValue (std::bitset<42>(), notifyOnly);
    dice.rollTriggers();
    EXPECT_EQ (dice.scale.getValue(), 0);
}

// Voices 1 and 3 are switched off and carry octaves 1 and -1. Twenty presses must leave both the
// flag and the octave of these voices as they were, so the setting is still there when a voice is
// switched on again.
TEST_F (DiceModel, DiceOnlyTouchTheVoicesThatSound)
{
    dice.inversions.setValue ({ { { true, 0 }, { false, 1 }, { true, 0 }, { false, -1 }, { true, 0 } } }, notifyOnly);

    for (int i = 0; i < 20; ++i)
    {
        dice.diceInversions();
        const auto inversions = dice.inversions.getValue();
        EXPECT_EQ (inversions[1], (std::pair<bool, int> { false, 1 }));
        EXPECT_EQ (inversions[3], (std::pair<bool, int> { false, -1 }));
    }

    std::set<int> modes;
    for (int i = 0; i < 100; ++i)
    {
        dice.diceArpeggiator();
        modes.insert ((int) dice.arpeggiatorMode.getValue());
    }
    EXPECT_EQ (modes.size(), 6u);
}

// Presses each dice three times and undoes three times, which must lead back to the starting
// values. If a press recorded two steps, three undos would stop halfway; if it recorded none, its
// changes would remain. Each row starts from the state the previous row restored, so one snapshot
// serves them all.
TEST_F (DiceModel, OneUndoRestoresTheStateBeforeADicePress)
{
    dice.chordMode.setValue (KWChordMode::time, notifyOnly);
    dice.velocityRange.setValue (juce::Range<int> (0, 127), notifyOnly);
    dice.timingRange.setValue (juce::Range<int> (0, 127), notifyOnly);
    // A chord serves as the snapshot because createChord copies the voice values, chord, scale and
    // arpeggiator settings in one value. The note 60 plays no part in the comparison.
    const auto before = dice.createChord (60);

    struct Press
    {
        const char* name;
        std::function<void (KWDiceModel&)> operation;
    };

    const Press presses[] = {
        { "global", [] (KWDiceModel& d)
          { d.diceGlobal(); } },
        { "chord", [] (KWDiceModel& d)
          { d.diceChord(); } },
        { "scale", [] (KWDiceModel& d)
          { d.diceScale(); } },
        { "arpeggiator", [] (KWDiceModel& d)
          { d.diceArpeggiator(); } },
        { "sync timings", [] (KWDiceModel& d)
          { d.diceSyncTimings(); } },
    };

    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.name);

        for (int i = 0; i < 3; ++i)
            press.operation (dice);

        manager.undoManager.undo();
        manager.undoManager.undo();
        manager.undoManager.undo();

        const auto after = dice.createChord (60);
        EXPECT_EQ (after.velocities, before.velocities);
        EXPECT_EQ (after.timings, before.timings);
        EXPECT_EQ (after.syncTimings, before.syncTimings);
        EXPECT_EQ (after.chord, before.chord);
        EXPECT_EQ (after.scale, before.scale);
        EXPECT_EQ (after.arpeggiatorMode, before.arpeggiatorMode);
        EXPECT_EQ (after.arpeggiatorSwing, before.arpeggiatorSwing);
        // An undo has to bring back the adapter's copy along with the setting; if the two
        // differed, they would disagree about the current value.
        EXPECT_EQ (dice.adapter.velocities.getValue(), dice.velocities.getValue());
        EXPECT_EQ (dice.adapter.chord.getValue(), dice.chord.getValue());
    }
}

// The single undo must skip the locked press and take back the timings press before it. An empty
// step from the locked press would use up the undo and leave the timings changed.
TEST_F (DiceModel, LockedDicePressLeavesNoUndoStep)
{
    dice.diceTimings();
    const auto afterTimings = dice.timings.getValue();

    dice.velocitiesLock.setValue (true, notifyOnly);
    dice.diceVelocities();

    manager.undoManager.undo();
    EXPECT_EQ (dice.timings.getValue(), (KWDiceModel::VoiceValues {}));
    // Shows that the first press did move the timings away from zero; without this, the check
    // above would pass even if nothing had been drawn or undone.
    EXPECT_NE (afterTimings, (KWDiceModel::VoiceValues {}));
}

// Writes a non-default value to settings of several kinds, resets, and undoes once. All the
// checked settings must return together, so the reset has to be a single step. The infinity and
// lock of the sync timings are the exception: they stay on through the reset, whereas the
// velocities lock is cleared.
TEST_F (DiceModel, ResetAllRestoresDefaultsAsOneStepButKeepsTheSyncTimingSwitches)
{
    dice.root.setValue (5, notifyOnly);
    dice.rootTrigger.setValue (true, notifyOnly);
    dice.velocitiesLock.setValue (true, notifyOnly);
    dice.velocityRange.setValue (juce::Range<int> (1, 2), notifyOnly);
    dice.velocities.setValue ({ { 1, 1, 1, 1, 1 } }, notifyOnly);
    dice.arpeggiatorNoteLengthTriggered.setValue (std::bitset<12> (3), notifyOnly);
    dice.syncTimingsInfinity.setValue (true, notifyOnly);
    dice.syncTimingsLock.setValue (true, notifyOnly);

    dice.resetAll();

    EXPECT_EQ (dice.root.getValue(), 0);
    EXPECT_FALSE (dice.rootTrigger.getValue());
    EXPECT_FALSE (dice.velocitiesLock.getValue());
    EXPECT_EQ (dice.velocityRange.getValue(), juce::Range<int> (20, 100));
    EXPECT_EQ (dice.velocities.getValue(), (KWDiceModel::VoiceValues { { 100, 100, 100, 100, 100 } }));
    EXPECT_TRUE (dice.arpeggiatorNoteLengthTriggered.getValue().all());
    EXPECT_TRUE (dice.syncTimingsInfinity.getValue());
    EXPECT_TRUE (dice.syncTimingsLock.getValue());

    manager.undoManager.undo();

    EXPECT_EQ (dice.root.getValue(), 5);
    EXPECT_TRUE (dice.rootTrigger.getValue());
    EXPECT_TRUE (dice.velocitiesLock.getValue());
    EXPECT_EQ (dice.velocityRange.getValue(), juce::Range<int> (1, 2));
    EXPECT_EQ (dice.velocities.getValue(), (KWDiceModel::VoiceValues { { 1, 1, 1, 1, 1 } }));
    EXPECT_EQ (dice.arpeggiatorNoteLengthTriggered.getValue(), std::bitset<12> (3));
}

TEST_F (DiceModel, DiceFiredOnTheAudioThreadReachTheSettingsAtOnceWithoutUndo)
{
    dice.diceTimings();
    const auto afterTimings = dice.timings.getValue();

    std::thread audio ([this]
                       {
                           // Declared first so that the whole press runs under it, until the
                           // lambda ends. The thread then seeds its own generator, since the seed
                           // from SetUp belongs to the test's thread.
                           const KWScopedDeferNotifications defer;
                           getThreadRandom().setSeed (5);
                           dice.diceVelocities(); });
    // Joining before the first read makes the press complete and its writes visible here. No
    // messages are pumped until the value has been read, so the read shows what the press itself
    // stored.
    audio.join();

    // The settings hold the drawn values at once (a controller's dice are heard in their own
    // block); the mirror's later write-back changes nothing.
    const auto defaults = KWDiceModel::VoiceValues { { 100, 100, 100, 100, 100 } };
    const auto drawn = dice.velocities.getValue();
    EXPECT_NE (drawn, defaults);
    MessagePump::run (100);
    EXPECT_EQ (dice.velocities.getValue(), drawn);

    // Had the audio thread's press left a step, this undo would restore only the velocities.
    manager.undoManager.undo();
    EXPECT_EQ (dice.timings.getValue(), (KWDiceModel::VoiceValues {}));
    EXPECT_NE (afterTimings, (KWDiceModel::VoiceValues {}));
}

} // namespace KWDiceModelTests
