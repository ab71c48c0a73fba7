/*
 * Drives the MIDI renderer block by block through a fake host and compares its output and inner
 * state with values worked out by hand. A test builds a Fixture, sets the play head or places a
 * chord straight into one of the renderer's scheduler slots, runs one or more blocks, and then
 * reads the returned events or the internals through the access helper. Event samples count on
 * from the driver's first block rather than from the host position, so the second 512-sample block
 * starts at 512 even when the play head says otherwise. Chords that depend on note lengths are
 * built after a first block has set the tempo.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <vector>

#include "helpers/EngineRig.h"
#include "helpers/KWRendererTestAccess.h"
#include "helpers/MessagePump.h"

namespace KWRendererTests
{
using KWWriteFlags::notifyOnly;

/** A chord whose voices all start at once, on three notes from `note` (major triad). */
KWChord timedTriad (int note)
{
    KWChord chord;
    chord.mode = KWChordMode::time;
    chord.note = (std::uint8_t) note;
    for (auto& inversion : chord.inversions)
        inversion.enabled = 1;
    return chord;
}

// Holds one engine with its sequencer switched on and a stopped host. Tests that need a moving
// host set playing to true themselves.
struct Fixture
{
    explicit Fixture (int blockSize = 512)
        : driver (rig, blockSize)
    {
        rig.sequencer.enabled.setValue (true, notifyOnly);
        // A stopped transport keeps the step clock still, so the chords these tests place in the
        // pattern schedulers are not ended by the (empty) patterns' steps.
        driver.playHead.playing = false;
    }

    KWRenderer& renderer() { return rig.renderer; }
    // The access object is made anew for each call, but its members refer to the renderer's own
    // fields. Assigning through the temporary therefore changes what the next block plays.
    KWRendererTestAccess inside() { return KWRendererTestAccess (rig.renderer); }

    // Replaces whatever the slot held with a chord on channel 1. The note lengths are those the
    // renderer has at the moment of the call, so a tempo set on the play head counts only after a
    // block has run.
    void startTimed (KWNoteScheduler& slot, int note)
    {
        slot = KWNoteScheduler::fromChord (timedTriad (note), 1, 44100, inside().noteLengths);
    }

    // Must stay declared before driver: members are built in declaration order, and the driver's
    // constructor takes the rig.
    EngineRig rig;
    EngineDriver driver;
};

std::vector<int> bytes (const juce::MidiMessage& m)
{
    return std::vector<int> (m.getRawData(), m.getRawData() + m.getRawDataSize());
}

/** The events as {sample, status, data1} triples, for compact comparisons. */
std::vector<std::vector<int>> summary (const std::vector<EngineDriver::Event>& events)
{
    // Each message needs at least two bytes, because d[1] is read without a length check. Velocity
    // is left out, so tests that care about it look at the message itself.
    std::vector<std::vector<int>> result;
    for (const auto& e : events)
    {
        const auto* d = e.message.getRawData();
        result.push_back ({ (int) e.sample, d[0], d[1] });
    }
    return result;
}

TEST (KWRenderer, TempoSetsTheTwelveNoteLengths)
{
    const double tempos[] = { 120.0, 90.0, 60.0, 137.5 };

    for (auto tempo : tempos)
    {
        SCOPED_TRACE (tempo);
        Fixture f;
        f.driver.playHead.bpm = tempo;
        f.driver.run (1);

        // A whole note is four quarters, so it lasts 240 / tempo seconds: 88200 samples at 120
        // bpm, 117600 at 90 and 176400 at 60.
        const auto whole = 240.0 / tempo * 44100.0;
        EXPECT_DOUBLE_EQ (f.inside().wholeNoteSamples, whole);
        for (size_t i = 0; i < 12; ++i)
            EXPECT_DOUBLE_EQ (f.inside().noteLengths[i], noteLengthFractions[i] * whole) << i;
        EXPECT_EQ (f.renderer().bpm.getValue(), tempo) << "the host's tempo is what \"bpm\" shows";
        EXPECT_FALSE (f.rig.undoManager.canUndo()) << "the host's tempo records no undo step";
    }
}

TEST (KWRenderer, PlayingStepIndexLooksUpTheGeneratedPattern)
{
    Fixture f;
    auto& renderer = f.renderer();
    EXPECT_EQ (renderer.getPlayingStepIndex(), -1) << "no sequencer chord sounding";

    KWChordList64 pattern;
    for (int first : { 0, 4, 8 })
    {
        KWChord chord;
        chord.firstStep = (std::uint8_t) first;
        chord.steps = 4;
        pattern.push_back (chord);
    }
    f.rig.sequencer.zadurOzazid.setValue (pattern, notifyOnly);
    // The sounding chord stays pattern[1] for all the cases below while the expected index
    // changes, so the lookup has to go by the current step and not by this chord. The flag set to
    // true is what ends the -1 seen above.
    renderer.sequencerChord.setValue ({ true, pattern[1] }, notifyOnly);

    // The three chords cover steps 0 to 3, 4 to 7 and 8 to 11. Step 5 falls in the second, giving
    // index 1; step 12 lies just past the last one, giving -1.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 5, 1 }, { 11, 2 }, { 12, -1 } };
    for (const auto& [step, index] : cases)
    {
        SCOPED_TRACE (step);
        renderer.currentStep.setValue (step, notifyOnly);
        EXPECT_EQ (renderer.getPlayingStepIndex(), index);
    }
}

TEST (KWRenderer, UnusableTempoKeepsTheLastValidOne)
{
    {
        Fixture f;
        f.driver.playHead.available = false;
        f.driver.run (1);
        EXPECT_DOUBLE_EQ (f.inside().wholeNoteSamples, 88200.0) << "120 bpm before any valid tempo";
    }

    Fixture f;
    f.driver.playHead.bpm = 100.0;
    f.driver.run (1);
    const auto whole = f.inside().wholeNoteSamples;
    // 240 / 100 * 44100 = 105840. It differs from the 88200 of the starting tempo, so falling back
    // to 120 bpm instead of keeping the last valid tempo would show.
    ASSERT_DOUBLE_EQ (whole, 105840.0);

    struct Case
    {
        const char* name;
        double bpm;
        bool hasBpm;
        bool available;
    };
    const Case cases[] = {
        { "zero", 0.0, true, true },
        { "negative", -30.0, true, true },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), true, true },
        { "infinite", std::numeric_limits<double>::infinity(), true, true },
        { "missing", 0.0, false, true },
        { "no position", 0.0, true, false },
    };

    // The cases share one fixture and run in a row, so the 100 bpm from before the loop has to
    // survive all of them, not just one bad block.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        f.driver.playHead.bpm = c.bpm;
        f.driver.playHead.hasBpm = c.hasBpm;
        f.driver.playHead.available = c.available;
        f.driver.run (1);
        EXPECT_DOUBLE_EQ (f.inside().wholeNoteSamples, whole);
        EXPECT_EQ (f.renderer().bpm.getValue(), 100.0);
        for (auto length : f.inside().noteLengths)
            EXPECT_TRUE (std::isfinite (length) && length > 0.0);
    }
}

TEST (KWRenderer, MusicalPositionStandsInForAMissingSamplePosition)
{
    Fixture f;
    f.driver.playHead.timeInSamples = 0;
    f.driver.playHead.hasPpq = true;
    f.driver.playHead.ppqPosition = 2.0;
    f.driver.run (1);
    // At 120 bpm a quarter is 22050 samples, so position 2.0 gives 44100, although the sample time
    // reads 0.
    EXPECT_EQ (f.inside().samplePosition, 44100);

    f.driver.playHead.hasTime = false;
    f.driver.playHead.hasPpq = false;
    f.driver.run (1);
    // Unlike the tempo, the position is not carried over: the 44100 of the block before is
    // dropped.
    EXPECT_EQ (f.inside().samplePosition, 0) << "no time at all counts as the start";
}

TEST (KWRenderer, BlockPositionIsTheHostsMusicalPositionWhereItDiffersFromTheSampleTime)
{
    // 120 bpm at 44.1 kHz: a quarter note is 22050 samples. The host plays from its last block.
    const struct
    {
        const char* name;
        juce::int64 time;
        bool hasPpq;
        double ppq;
        juce::int64 position;
        // The part of a sample by which the musical position lies beyond the whole sample in
        // position. Musical position 5.0 is 110250 samples, so 0.25 / 22050 more gives 110250 and
        // 0.25.
        double fraction;
    } cases[] = {
        { "no musical position: the sample time", 88200, false, 0.0, 88200, 0.0 },
        { "one tempo: the sample time, whatever the musical clock's rounding", 88200, true, 4.0 + 0.4 / 22050.0, 88200, 0.0 },
        { "a tempo change before: the musical position", 96000, true, 5.0, 110250, 0.0 },
        { "between two samples", 96000, true, 5.0 + 0.25 / 22050.0, 110250, 0.25 },
        { "a rounding error short of a sample: on it", 96000, true, 5.0 - 1.0e-12, 110250, 0.0 },
        { "sample time 0: the musical position alone", 0, true, 2.0 + 0.5 / 22050.0, 44100, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        auto& head = f.driver.playHead;
        head.playing = true;
        head.hasPpq = c.hasPpq;
        // The lead-in block sits exactly 512 samples earlier on both clocks, so the block under
        // test continues it without a jump. With a time of 0 it starts at -512 and is pre-roll
        // throughout.
        head.timeInSamples = c.time - 512;
        head.ppqPosition = c.ppq - 512.0 / 22050.0;
        f.driver.run (1);

        head.timeInSamples = c.time;
        head.ppqPosition = c.ppq;
        f.driver.run (1);
        EXPECT_EQ (f.inside().samplePosition, c.position);
        // The case that falls 1.0e-12 of a quarter short is about 2.2e-8 of a sample off, well
        // inside this tolerance. Rounding it down would still fail above, with position 110249.
        EXPECT_NEAR (f.inside().positionFraction, c.fraction, 1.0e-6);
    }
}

TEST (KWRenderer, PreRollProducesNothingBeforeTheHostReachesZero)
{
    Fixture f;
    f.driver.playHead.timeInSamples = -100;
    f.startTimed (f.inside().userScheduler, 60);

    const auto events = f.driver.run (1);
    // The chord was already waiting in its slot when the block began, yet its three notes leave at
    // sample 100, where the host reaches zero. The remaining 512 - 100 = 412 samples are the
    // processed part.
    ASSERT_EQ (events.size(), 3u);
    for (const auto& e : events)
        EXPECT_EQ (e.sample, 100);
    EXPECT_EQ (f.inside().blockStart, 100);
    EXPECT_EQ (f.inside().blockLength, 412);
}

TEST (KWRenderer, IncomingEventsInThePreRollAreStillHandled)
{
    struct Case
    {
        int position;
        int firstProcessed;
        int numSamples;
        int handledAt;
    };
    const Case cases[] = {
        { 10, 0, 512, 10 }, // an ordinary block: at its own sample
        { 50, 100, 512, 100 }, // in the pre-roll: at the first processed sample
        { 450, 100, 512, 450 }, // past the pre-roll: at its own sample
        { 600, 0, 512, 511 }, // past the block: at its last sample
        { 20, 512, 512, 511 }, // a block made only of pre-roll: at its last sample
        { 0, 0, 0, 0 }, // an empty block
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        // The expected values are the later of the event's position and the first processed
        // sample, then capped at the block's last sample, with 0 for an empty block. The cap has
        // to come last: for position 20 with 512 samples of pre-roll, the other order would give
        // 512, outside the block.
        EXPECT_EQ (KWRenderer::handlingSample (c.position, c.firstProcessed, c.numSamples), c.handledAt);
    }
}

TEST (KWRenderer, SharedPitchIsStruckAgainAndStopsWithTheLastChord)
{
    Fixture f;
    auto& sequencer = f.rig.sequencer;
    f.startTimed (f.inside().generatedScheduler, 60); // 60 64 67
    f.startTimed (f.inside().userScheduler, 64); // 64 68 71

    // The generated chord is played first. When the user chord then needs 64, which already
    // sounds, a note-off precedes the second note-on at the same sample, so the receiver hears a
    // new strike.
    EXPECT_EQ (summary (f.driver.run (1)), (std::vector<std::vector<int>> {
                                               { 0, 0x90, 60 },
                                               { 0, 0x90, 64 },
                                               { 0, 0x90, 67 },
                                               { 0, 0x80, 64 },
                                               { 0, 0x90, 64 },
                                               { 0, 0x90, 68 },
                                               { 0, 0x90, 71 },
                                           }));
    // The first index is the channel minus one, the second the pitch. The count is the number of
    // chords holding the note, and the note-off is sent only when it falls to zero.
    EXPECT_EQ (f.inside().noteCounts[0][64], 2);

    sequencer.robotEnabled.setValue (false, notifyOnly);
    // 64 is missing from the note-offs because the user chord still holds it; its count goes from
    // 2 to 1.
    EXPECT_EQ (summary (f.driver.run (1)), (std::vector<std::vector<int>> { { 512, 0x80, 60 }, { 512, 0x80, 67 } }));

    sequencer.humanEnabled.setValue (false, notifyOnly);
    EXPECT_EQ (summary (f.driver.run (1)),
               (std::vector<std::vector<int>> { { 1024, 0x80, 64 }, { 1024, 0x80, 68 }, { 1024, 0x80, 71 } }));
    EXPECT_EQ (f.inside().noteCounts[0][64], 0);
}

TEST (KWRenderer, PanicSendsOneNoteOffPerPitchThenAllNotesOff)
{
    Fixture f;
    f.startTimed (f.inside().generatedScheduler, 60);
    f.startTimed (f.inside().userScheduler, 64);
    f.driver.run (1);
    EXPECT_TRUE (f.renderer().heldKeys.getValue().soundingNotes.test (64));

    f.driver.playHead.timeInSamples = -100; // the answer comes at the first processed sample
    f.renderer().requestAllNotesOff();
    const auto events = f.driver.run (1);

    // Two chords of three voices share pitch 64, which leaves five pitches, plus the closing
    // controller message. A note-off per voice would make seven events.
    ASSERT_EQ (events.size(), 6u);
    std::vector<int> pitches;
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (events[i].sample, 512 + 100);
        EXPECT_TRUE (events[i].message.isNoteOff());
        pitches.push_back (events[i].message.getNoteNumber());
    }
    // The order of the note-offs among themselves is left open; only the all-notes-off message has
    // a fixed place, after them.
    std::sort (pitches.begin(), pitches.end());
    EXPECT_EQ (pitches, (std::vector<int> { 60, 64, 67, 68, 71 }));
    EXPECT_EQ (bytes (events[5].message), (std::vector<int> { 0xb0, 0x7b, 0x00 }));
    EXPECT_EQ (events[5].sample, 512 + 100);

    EXPECT_EQ (f.inside().generatedScheduler.noteCount, 0);
    EXPECT_EQ (f.inside().userScheduler.noteCount, 0);
    EXPECT_TRUE (f.renderer().heldKeys.getValue().soundingNotes.none());
    // The request is answered once and the slots were emptied, so neither the chords nor the
    // messages come back.
    EXPECT_TRUE (f.driver.run (2).empty());
}

TEST (KWRenderer, PrepareWhileNotesSoundReleasesThemInTheNextBlock)
{
    Fixture f;
    f.startTimed (f.inside().userScheduler, 60);
    ASSERT_EQ (f.driver.run (1).size(), 3u);

    // This call is given no MIDI buffer, so the note-offs can only leave with the next block. They
    // are followed by controller 123, all notes off, as after a panic.
    f.rig.renderer.prepareToPlay (48000.0);
    const auto events = summary (f.driver.run (1));
    EXPECT_EQ (events, (std::vector<std::vector<int>> { { 512, 0x80, 60 }, { 512, 0x80, 64 }, { 512, 0x80, 67 }, { 512, 0xb0, 123 } }));
    EXPECT_EQ (f.inside().sampleRate, 48000.0);
    EXPECT_TRUE (f.driver.run (1).empty());
}

TEST (KWRenderer, ProducedMidiReplacesTheIncomingMidi)
{
    Fixture f;
    juce::MidiBuffer incoming;
    incoming.addEvent (juce::MidiMessage::pitchWheel (1, 1000), 3);
    incoming.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 4);
    incoming.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 5);
    incoming.addEvent (juce::MidiMessage::noteOff (1, 60), 300);

    // The incoming note plays the dice's chord (velocity 100, on at 5, off at 300); none of the
    // incoming events leaves as it came.
    const auto played = f.driver.process (incoming);
    ASSERT_EQ (played.size(), 10u);
    for (const auto& e : played)
    {
        EXPECT_TRUE (e.message.isNoteOnOrOff());
        if (e.message.isNoteOn())
        {
            // The note came in with velocity 90, so 100 shows that these are produced notes and
            // not the incoming one passed on.
            EXPECT_EQ (e.message.getVelocity(), 100);
        }
    }

    juce::MidiBuffer controls;
    controls.addEvent (juce::MidiMessage::pitchWheel (1, 1000), 3);
    controls.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 4);
    // The chord gives the block something to produce, so exactly three note-ons proves both that
    // output still flows and that the pitch wheel and controller were dropped.
    f.startTimed (f.inside().userScheduler, 60);
    const auto events = f.driver.process (controls);
    ASSERT_EQ (events.size(), 3u);
    for (const auto& e : events)
        EXPECT_TRUE (e.message.isNoteOn());
}

TEST (KWRenderer, KeyboardEventsEnterTheIncomingMidi)
{
    Fixture f;
    f.renderer().keyboardState.noteOn (1, 62, 0.8f);
    f.driver.run (1);

    ASSERT_EQ (f.inside().incoming.getNumEvents(), 1);
    const auto first = *f.inside().incoming.cbegin();
    EXPECT_EQ (first.samplePosition, 0);
    EXPECT_TRUE (first.getMessage().isNoteOn());
    EXPECT_EQ (first.getMessage().getNoteNumber(), 62);

    juce::MidiBuffer host;
    host.addEvent (juce::MidiMessage::noteOn (2, 70, (juce::uint8) 100), 200);
    f.driver.process (host);
    // The first event now lies at 200, not 0, so the earlier key press on 62 was taken once and
    // did not stay in the buffer.
    EXPECT_EQ ((*f.inside().incoming.cbegin()).samplePosition, 200);
    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return f.renderer().keyboardState.isNoteOn (2, 70); }))
        << "the keyboard follows incoming notes on the message thread";
    // Showing the host's note on the keyboard changes the same state that key presses change.
    // Without telling the two apart, the followed note would enter the next block as a new press.
    f.driver.run (1);
    EXPECT_EQ (f.inside().incoming.getNumEvents(), 0) << "a followed note is not played again";
}

TEST (KWRenderer, BlocksRunWhileTheKeyboardStateIsBusyOnTheMessageThread)
{
    // The keyboard state holds its lock around its listener calls; a block processed meanwhile
    // must neither wait for it nor miss the press once it is made.
    struct Busy : juce::MidiKeyboardState::Listener
    {
        std::function<void()> onNoteOn;
        void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override { onNoteOn(); }
        void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}
    };

    Fixture f;
    Busy busy;
    bool blockFinished = false;
    int pressesTaken = 0;
    // Counts over both blocks. The press may be picked up by either one, but the total must be
    // exactly 1: 0 means it was lost, 2 that it was played twice.
    const auto countPresses = [&]
    {
        for (const auto metadata : f.inside().incoming)
            pressesTaken += metadata.getMessage().isNoteOn() && metadata.getMessage().getNoteNumber() == 64 ? 1 : 0;
    };

    busy.onNoteOn = [&]
    {
        // The block needs a thread of its own. JUCE's critical sections can be entered again by
        // the thread that holds them, so a block run directly here would pass the lock and prove
        // nothing.
        auto block = std::async (std::launch::async, [&]
                                 { f.driver.run (1); });
        blockFinished = block.wait_for (std::chrono::seconds (20)) == std::future_status::ready;

        // Reading the incoming buffer is sound only once the other thread has finished with it.
        if (blockFinished)
            countPresses();
    };

    f.renderer().keyboardState.addListener (&busy);
    f.renderer().keyboardState.noteOn (1, 64, 0.8f);
    // The listener has to be removed before the end of the test, because busy is declared after
    // the fixture and so is destroyed before it.
    f.renderer().keyboardState.removeListener (&busy);
    ASSERT_TRUE (blockFinished);

    f.driver.run (1);
    countPresses();
    EXPECT_EQ (pressesTaken, 1);
}

TEST (KWRenderer, SequencerSwitchedOffStopsItsChordAtTheNextSample)
{
    Fixture f;
    f.startTimed (f.inside().generatedScheduler, 60);
    f.driver.run (1);

    f.rig.sequencer.enabled.setValue (false, notifyOnly);
    const auto events = summary (f.driver.run (1));
    // The chord ends at the first sample of the next block with plain note-offs; no all-notes-off
    // message follows, unlike after a panic.
    EXPECT_EQ (events, (std::vector<std::vector<int>> { { 512, 0x80, 60 }, { 512, 0x80, 64 }, { 512, 0x80, 67 } }));
}

TEST (KWRenderer, ArpeggioFollowsTheHostTempo)
{
    Fixture f;
    auto chord = timedTriad (60);
    chord.mode = KWChordMode::arp;
    chord.arpeggiatorMode = KWArpeggiatorMode::up;
    chord.arpeggiatorNoteLength = KWNoteLength::sixteenth;
    // The first block works out the note lengths from the tempo; the arpeggio below is built from
    // them.
    f.driver.run (1);
    f.inside().userScheduler = KWNoteScheduler::fromChord (chord, 1, 44100, f.inside().noteLengths);

    // 120 bpm: a sixteenth is 5512.5 samples; the first step sounds at once, the next at 5513.
    std::vector<juce::int64> starts;
    // 24 blocks are 12288 samples, enough to reach the third step at 11025.
    for (const auto& e : f.driver.run (24))
        if (e.message.isNoteOn())
            starts.push_back (e.sample);
    ASSERT_GE (starts.size(), 3u);
    EXPECT_EQ (starts[0], 512);
    EXPECT_EQ (starts[1] - starts[0], 5513);
    // Two steps of 5512.5 make exactly 11025. Adding up steps already rounded to 5513 would give
    // 11026, so this catches rounding that builds up over the arpeggio.
    EXPECT_EQ (starts[2] - starts[0], 11025);
}

TEST (KWRenderer, TimedVoicesLeaveAtTheirExactSample)
{
    Fixture f;
    f.driver.run (1);

    auto chord = timedTriad (60);
    // The delays are 22050 * timing / 127, cut to whole samples: 127 gives 22050, 64 gives 11111
    // and 8 gives 1388. The root has the largest value and so sounds last.
    chord.timings = { { 127, 64, 8, 0, 0 } };
    f.inside().userScheduler = KWNoteScheduler::fromChord (chord, 1, 44100, f.inside().noteLengths);

    std::vector<std::vector<int>> ons;
    // 44 blocks are 22528 samples, just past the last voice at 22050. Every event is collected, so
    // an early note-off would fail the comparison too.
    for (const auto& e : f.driver.run (44))
        ons.push_back ({ (int) e.sample - 512, e.message.getNoteNumber() });
    EXPECT_EQ (ons, (std::vector<std::vector<int>> { { 1388, 67 }, { 11111, 64 }, { 22050, 60 } }));
}

TEST (KWRenderer, SamePitchOnTwoChannelsIsTwoNotesAndPanicStopsBoth)
{
    Fixture f;
    f.startTimed (f.inside().generatedScheduler, 60); // channel 1: 60 64 67
    f.inside().noteInputScheduler = KWNoteScheduler::fromChord (timedTriad (64), 2, 44100, f.inside().noteLengths);

    // Channel 2's 64 is its own note: channel 1's 64 is not struck again.
    const auto started = summary (f.driver.run (1));
    EXPECT_EQ (std::count (started.begin(), started.end(), std::vector<int> { 0, 0x80, 64 }), 0);
    EXPECT_EQ (f.inside().noteCounts[0][64], 1);
    EXPECT_EQ (f.inside().noteCounts[1][64], 1);

    f.renderer().requestAllNotesOff();
    const auto stopped = summary (f.driver.run (1));
    EXPECT_NE (std::find (stopped.begin(), stopped.end(), std::vector<int> { 512, 0x80, 64 }), stopped.end());
    // The low four bits of the status byte are the channel minus one, so 0x81 is a note-off on
    // channel 2. Both note-offs are needed, since one on channel 1 leaves channel 2's note
    // sounding.
    EXPECT_NE (std::find (stopped.begin(), stopped.end(), std::vector<int> { 512, 0x81, 64 }), stopped.end());
    EXPECT_TRUE (f.renderer().heldKeys.getValue().soundingNotes.none());
}

TEST (KWRenderer, PlayHeadValuesFarOutsideAnySessionStayUsable)
{
    const struct
    {
        const char* name;
        double bpm;
        juce::int64 time;
        double ppq;
    } cases[] = {
        { "most negative time", 120.0, std::numeric_limits<juce::int64>::min(), 0.0 },
        { "most positive time", 120.0, std::numeric_limits<juce::int64>::max() - 10000, 0.0 },
        { "huge musical position", 120.0, 0, 1.0e300 },
        { "huge negative musical position", 120.0, 0, -1.0e300 },
        { "huge tempo", 1.0e300, 1000, 0.0 },
        { "tiny tempo", 1.0e-300, 1000, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        f.startTimed (f.inside().generatedScheduler, 60);
        f.driver.playHead.bpm = c.bpm;
        f.driver.playHead.timeInSamples = c.time;
        // A musical position of 0.0 in the table means that the host reports none.
        f.driver.playHead.hasPpq = c.ppq != 0.0;
        f.driver.playHead.ppqPosition = c.ppq;

        f.driver.run (2);
        const auto bpm = f.renderer().bpm.getValue();
        // The extreme tempos are finite and positive, so they differ from the unusable ones tested
        // earlier. The check accepts either limiting or refusing them, as long as the tempo in use
        // stays within the two bounds, ends included.
        EXPECT_GE (bpm, KWRenderer::minimumHostBpm);
        EXPECT_LE (bpm, KWRenderer::maximumHostBpm);
        EXPECT_TRUE (std::isfinite (f.inside().noteLengths[7]) && f.inside().noteLengths[7] > 0.0);
    }
}

} // namespace KWRendererTests
