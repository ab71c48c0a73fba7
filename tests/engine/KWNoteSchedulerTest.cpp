/*
 * Checks how a chord becomes timed note messages in KWNoteScheduler: which pitches it voices, when
 * they start and in what order an arpeggio plays them. Tests build a scheduler with fromChord and
 * then either read its fields or drive it through run, which asks for notes when the time to the
 * next event is zero and advances by one sample. The arpeggio tests set stepLength by hand after
 * fromChord, which leaves it at zero, so that steps fall on round ticks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/KWNoteScheduler.h"

namespace KWNoteSchedulerTests
{
constexpr int rate = 44100;

/** Note lengths at 120 bpm and 44.1 kHz: a whole note is 88200 samples. */
KWNoteScheduler::NoteLengths lengthsAt120()
{
    // The lengths stay fractional: a sixteenth is 88200 / 16 = 5512.5 samples. Cutting to whole
    // samples is left to the scheduler.
    KWNoteScheduler::NoteLengths lengths {};
    for (size_t i = 0; i < lengths.size(); ++i)
        lengths[i] = noteLengthFractions[i] * 88200.0;
    return lengths;
}

/** A C major triad on note 60 (chromatic scale, absolute), every voice enabled. */
KWChord triad (KWChordMode mode)
{
    KWChord chord;
    chord.mode = mode;
    chord.note = 60;
    // Chord 0 has three notes, so three voices result although more slots are enabled below.
    chord.chord = 0;
    for (auto& inversion : chord.inversions)
        inversion.enabled = 1;
    return chord;
}

struct Event
{
    int tick;
    bool on;
    int pitch;
};

/** Runs a scheduler the way an owner does, collecting what it emits. */
std::vector<Event> run (KWNoteScheduler s, int ticks, int octaveShift = 0)
{
    // The scheduler is taken by value, so a caller's own object stays at its start and can be run
    // again.
    std::vector<Event> events;
    const auto add = [&] (const KWNoteScheduler::NoteList& list, int tick)
    {
        for (const auto& m : list)
            events.push_back ({ tick, m.isNoteOn(), m.getNoteNumber() });
    };

    for (int tick = 0; tick < ticks; ++tick)
    {
        // The time to the next event is asked only while the scheduler is active, as one without
        // voices has no next event.
        if (s.isActive() && s.timeToNextEvent() == 0)
        {
            // An arpeggio step ends the notes of the step before, and does so ahead of the new
            // ones. Voices of timed and synced chords keep sounding until releaseAll.
            if (s.isArpeggiator())
                add (s.releaseStepNotes(), tick);
            add (s.nextNotes (octaveShift), tick);
        }
        // Exactly one advance per tick keeps the scheduler's clock equal to the loop counter, so
        // the collected ticks are sample positions.
        s.advance();
    }
    // Ends what still sounds. These events carry the tick just past the loop, for example 250 for
    // a run of 250 ticks.
    add (s.releaseAll(), ticks);
    return events;
}

std::vector<int> noteOnPitches (const std::vector<Event>& events)
{
    std::vector<int> pitches;
    for (const auto& e : events)
        if (e.on)
            pitches.push_back (e.pitch);
    return pitches;
}

std::vector<int> noteOnTicks (const std::vector<Event>& events)
{
    std::vector<int> ticks;
    for (const auto& e : events)
        if (e.on)
            ticks.push_back (e.tick);
    return ticks;
}

// Enabled voices are packed without gaps: with the second one off, pitches[1] holds the third
// voice, 67 + 12 = 79.
TEST (KWNoteScheduler, VoicesOnlyTheEnabledVoicesInVoiceOrder)
{
    auto chord = triad (KWChordMode::time);
    chord.inversions[1].enabled = 0;
    chord.inversions[2].octave = 1;

    const auto s = KWNoteScheduler::fromChord (chord, 1, rate, lengthsAt120());
    ASSERT_EQ (s.noteCount, 2);
    EXPECT_EQ (s.pitches[0], 60);
    EXPECT_EQ (s.pitches[1], 79);

    for (auto& inversion : chord.inversions)
        inversion.enabled = 0;
    // With no voice enabled the scheduler is inactive from the start, so a run yields neither
    // note-ons nor note-offs.
    const auto silent = KWNoteScheduler::fromChord (chord, 1, rate, lengthsAt120());
    EXPECT_EQ (silent.noteCount, 0);
    EXPECT_FALSE (silent.isActive());
    EXPECT_TRUE (run (silent, 100).empty());
}

TEST (KWNoteScheduler, PullsPitchesIntoTheScaleRelativeToTheRoot)
{
    // D major over a minor-third chord on 61 (relative to the root): 63, 66, 70 pulled to D major.
    auto chord = triad (KWChordMode::time);
    chord.chord = 4; // 0, 3, 7
    chord.scale = 1;
    chord.root = 2;
    chord.absolute = 0;
    // As the chord is not absolute, the root is added to the note: 59 + 2 = 61. The intervals 0, 3
    // and 7 then give 61, 64 and 68, before the scale is applied.
    chord.note = 59;

    const auto s = KWNoteScheduler::fromChord (chord, 1, rate, lengthsAt120());
    ASSERT_EQ (s.noteCount, 3);
    EXPECT_EQ (s.pitches[0], 61); // 61: eleven above the D below, stays
    EXPECT_EQ (s.pitches[1], 64); // 64 is E, in D major
    EXPECT_EQ (s.pitches[2], 67); // 68 (G#) pulled down to G
}

// Voices that leave the range 0 to 127 while the chord is built are dropped, not clamped. In the
// low chord 5 - 12 = -7 goes, leaving 9 and 12; in the high one 128 and 131 go.
TEST (KWNoteScheduler, DropsVoicesOutsideTheMidiRange)
{
    auto low = triad (KWChordMode::time);
    low.note = 5;
    low.inversions[0].octave = -1; // 5 - 12 < 0
    const auto s = KWNoteScheduler::fromChord (low, 1, rate, lengthsAt120());
    ASSERT_EQ (s.noteCount, 2);
    EXPECT_EQ (s.pitches[0], 9);
    EXPECT_EQ (s.pitches[1], 12);

    auto high = triad (KWChordMode::time);
    high.note = 124;
    const auto h = KWNoteScheduler::fromChord (high, 1, rate, lengthsAt120());
    ASSERT_EQ (h.noteCount, 1);
    EXPECT_EQ (h.pitches[0], 124);
}

// The offset is timing / 127 x 22050 samples, truncated: 64 gives 11111.8 and so 11111, 8 gives
// 1388.98 and so 1388.
TEST (KWNoteScheduler, TimeOffsetsAreHalfASecondAtFullTiming)
{
    struct Case
    {
        int timing;
        int offset;
    };
    const Case cases[] = { { 127, 22050 }, { 64, 11111 }, { 8, 1388 }, { 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.timing);
        auto chord = triad (KWChordMode::time);
        chord.timings[0] = (std::uint8_t) c.timing;
        const auto s = KWNoteScheduler::fromChord (chord, 1, rate, lengthsAt120());
        EXPECT_EQ (s.offsets[0], c.offset);
        // The other two voices start at tick 0, so the last note-on belongs to the delayed voice.
        // The run of 30000 ticks reaches past the largest offset, 22050.
        EXPECT_EQ (noteOnTicks (run (s, 30000)).back(), c.offset);
    }
}

TEST (KWNoteScheduler, SyncOffsetsFollowTheNoteLengths)
{
    auto chord = triad (KWChordMode::sync);
    // The entries are indexes into the note lengths, with 7 for a sixteenth and 3 for a quarter;
    // noSyncTiming starts the voice at once. The last two entries have no voice to act on.
    chord.syncTimings = { { KWChord::noSyncTiming, 7, 3, 0, 0 } };

    const auto s = KWNoteScheduler::fromChord (chord, 1, rate, lengthsAt120());
    EXPECT_EQ (s.offsets[0], 0);
    EXPECT_EQ (s.offsets[1], 5512); // a sixteenth, truncated
    EXPECT_EQ (s.offsets[2], 22050); // a quarter

    const auto events = run (s, 30000);
    EXPECT_EQ (noteOnTicks (events), (std::vector<int> { 0, 5512, 22050 }));
    EXPECT_EQ (noteOnPitches (events), (std::vector<int> { 60, 64, 67 }));
}

// The middle voice is due at sample 22050 and has not started when releaseAll comes, so it gets no
// note-off and is cancelled with the rest. A second call finds nothing left to end.
TEST (KWNoteScheduler, TimedChordReleasesOnlyStartedVoices)
{
    auto chord = triad (KWChordMode::time);
    chord.timings = { { 0, 127, 0, 0, 0 } };
    auto s = KWNoteScheduler::fromChord (chord, 3, rate, lengthsAt120());

    ASSERT_EQ (s.timeToNextEvent(), 0);
    const auto ons = s.nextNotes (0);
    ASSERT_EQ (ons.size(), 2u);
    // Channels count from 1, but the status byte counts from 0: channel 3 gives 0x92 for note-on
    // and 0x82 for note-off.
    EXPECT_EQ (ons[0].getRawData()[0], 0x92);
    EXPECT_TRUE (s.isActive());

    const auto offs = s.releaseAll();
    ASSERT_EQ (offs.size(), 2u);
    EXPECT_EQ (offs[0].getRawData()[0], 0x82);
    EXPECT_EQ (offs[0].getNoteNumber(), 60);
    EXPECT_EQ (offs[1].getNoteNumber(), 67);
    EXPECT_FALSE (s.isActive());
    EXPECT_TRUE (s.releaseAll().empty());
}

// The two-way modes do not repeat the note at a turning point: 60, 64, 67, 64 and then 60 again, a
// cycle of four steps for three voices.
TEST (KWNoteScheduler, ArpeggiatorOrdersOverThreeVoices)
{
    struct Case
    {
        const char* name;
        KWArpeggiatorMode mode;
        std::vector<int> pitches;
    };
    const Case cases[] = {
        { "up", KWArpeggiatorMode::up, { 60, 64, 67, 60, 64, 67, 60 } },
        { "down", KWArpeggiatorMode::down, { 67, 64, 60, 67, 64, 60, 67 } },
        { "up and down", KWArpeggiatorMode::upAndDown, { 60, 64, 67, 64, 60, 64, 67 } },
        { "down and up", KWArpeggiatorMode::downAndUp, { 67, 64, 60, 64, 67, 64, 60 } },
        { "all", KWArpeggiatorMode::all, { 60, 64, 67, 60, 64, 67 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto chord = triad (KWChordMode::arp);
        chord.arpeggiatorMode = c.mode;
        auto s = KWNoteScheduler::fromChord (chord, 1, rate, lengthsAt120());
        s.stepLength = 100.0;
        // At 100 ticks per step, 700 ticks hold seven steps. The mode all strikes three notes in
        // each step, so two steps already give its six pitches.
        const auto ticks = c.mode == KWArpeggiatorMode::all ? 200 : 700;
        EXPECT_EQ (noteOnPitches (run (s, ticks)), c.pitches);
    }

    auto random = triad (KWChordMode::arp);
    random.arpeggiatorMode = KWArpeggiatorMode::random;
    auto s = KWNoteScheduler::fromChord (random, 1, rate, lengthsAt120());
    s.stepLength = 100.0;
    const auto pitches = noteOnPitches (run (s, 5000));
    // The order is random but the count is not: 5000 / 100 = 50 steps with one note each.
    ASSERT_EQ (pitches.size(), 50u);
    for (auto p : pitches)
        EXPECT_TRUE (p == 60 || p == 64 || p == 67) << p;
}

// A two-way cycle has 2 x (voices - 1) steps, which is zero for a single voice. Using that as a
// divisor would fail, so this case must simply repeat the note.
TEST (KWNoteScheduler, PingPongOverOneVoiceRepeatsIt)
{
    for (auto mode : { KWArpeggiatorMode::upAndDown, KWArpeggiatorMode::downAndUp })
    {
        auto chord = triad (KWChordMode::arp);
        chord.arpeggiatorMode = mode;
        chord.inversions[1].enabled = 0;
        chord.inversions[2].enabled = 0;
        auto s = KWNoteScheduler::fromChord (chord, 1, rate, lengthsAt120());
        s.stepLength = 10.0;
        EXPECT_EQ (noteOnPitches (run (s, 30)), (std::vector<int> { 60, 60, 60 }));
    }
}

// Each note lasts until the next begins, with its note-off first at the shared tick. The third
// note starts at 200 and is ended by releaseAll at 250.
TEST (KWNoteScheduler, ArpeggioNotesAreLegato)
{
    auto chord = triad (KWChordMode::arp);
    chord.arpeggiatorMode = KWArpeggiatorMode::up;
    auto s = KWNoteScheduler::fromChord (chord, 1, rate, lengthsAt120());
    s.stepLength = 100.0;

    const auto events = run (s, 250);
    ASSERT_EQ (events.size(), 6u);
    const Event expected[] = { { 0, true, 60 }, { 100, false, 60 }, { 100, true, 64 }, { 200, false, 64 }, { 200, true, 67 }, { 250, false, 67 } };
    for (size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (events[i].tick, expected[i].tick);
        EXPECT_EQ (events[i].on, expected[i].on);
        EXPECT_EQ (events[i].pitch, expected[i].pitch);
    }
}

// Full swing moves odd steps back by half a step, 1000 to 1500 and 3000 to 3500, while even steps
// stay in place, so the delay does not add up.
TEST (KWNoteScheduler, SwingDelaysEveryOddStep)
{
    struct Case
    {
        int swing;
        std::vector<int> starts;
    };
    const Case cases[] = { { 0, { 0, 1000, 2000, 3000 } }, { 127, { 0, 1500, 2000, 3500 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.swing);
        auto chord = triad (KWChordMode::arp);
        chord.arpeggiatorMode = KWArpeggiatorMode::up;
        chord.arpeggiatorSwing = (std::uint8_t) c.swing;
        auto s = KWNoteScheduler::fromChord (chord, 1, rate, lengthsAt120());
        s.stepLength = 1000.0;
        EXPECT_EQ (noteOnTicks (run (s, 4000)), c.starts);
    }
}

// Before setStepLength is called the step length is zero, and step must return 0 instead of
// dividing by it.
TEST (KWNoteScheduler, ZeroStepLengthGivesStepZero)
{
    auto s = KWNoteScheduler::fromChord (triad (KWChordMode::arp), 1, rate, lengthsAt120());
    EXPECT_EQ (s.stepLength, 0.0);
    EXPECT_EQ (s.step (0), 0);
    EXPECT_EQ (s.step (123456), 0);
    EXPECT_EQ (s.timeToNextEvent(), 0) << "the first step sounds at once";

    s.setStepLength (lengthsAt120());
    // 88200 / 8 = 11025 samples.
    EXPECT_EQ (s.stepLength, 11025.0); // the chord's default "1/8"
}

// The shift is applied when notes are emitted, and there pitches are clamped instead of dropped:
// 110 + 24 = 134 becomes 127, and 10 - 24 = -14 becomes 0. The three voices still give three
// note-ons, now on one pitch.
TEST (KWNoteScheduler, OctaveShiftClampsIntoTheMidiRange)
{
    auto chord = triad (KWChordMode::time);
    chord.note = 110;
    EXPECT_EQ (noteOnPitches (run (KWNoteScheduler::fromChord (chord, 1, rate, lengthsAt120()), 2, 2)),
               (std::vector<int> { 127, 127, 127 }));

    chord.note = 10;
    EXPECT_EQ (noteOnPitches (run (KWNoteScheduler::fromChord (chord, 1, rate, lengthsAt120()), 2, -2)),
               (std::vector<int> { 0, 0, 0 }));
}

// Out-of-range indexes and enum values must not lead to reads outside the tables. The test does
// not fix which replacements are used, just that a positive step length, a bounded voice count and
// a first note result.
TEST (KWNoteScheduler, DamagedChordFieldsYieldADefinedScheduler)
{
    auto chord = triad (KWChordMode::arp);
    chord.scale = 200;
    chord.chord = 200;
    chord.root = 77;
    chord.arpeggiatorNoteLength = (KWNoteLength) 99;
    chord.arpeggiatorMode = (KWArpeggiatorMode) 42;
    chord.arpeggiatorSwing = 255;

    auto s = KWNoteScheduler::fromChord (chord, 99, rate, lengthsAt120());
    s.setStepLength (lengthsAt120());
    EXPECT_GT (s.stepLength, 0.0);
    EXPECT_LE (s.noteCount, KWNoteScheduler::maxVoices);

    const auto ons = s.nextNotes (0);
    ASSERT_FALSE (ons.empty());
    EXPECT_EQ (ons[0].getRawData()[0], 0x9f) << "a channel above 16 sends on 16";
}

} // namespace KWNoteSchedulerTests
