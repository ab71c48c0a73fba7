/*
 * Plays keys, patterns and pads through the renderer block by block and checks the notes that come
 * out, mostly to the exact sample. A test sets the sequencer's values and the play head, runs
 * blocks through the driver and reduces the events to Note values. Event positions count from the
 * first block processed, not from the host's time, so a run that starts at host sample 11025 still
 * has its first note at 0. At 44.1 kHz and 120 bpm a sixteenth is 5512.5 samples, and a boundary
 * that falls between two samples is expected on the later one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/KWRandom.h"
#include "helpers/EngineRig.h"
#include "helpers/KWRendererTestAccess.h"

namespace KWRendererPlaybackTests
{
using KWWriteFlags::notifyOnly;

/** A one-voice chord on `note` (chromatic scale, no delay) over steps first..first + length - 1. */
KWChord singleNote (int first, int length, int note)
{
    KWChord chord;
    chord.mode = KWChordMode::time;
    chord.scale = 0;
    chord.chord = 0;
    chord.firstStep = (std::uint8_t) first;
    // The pad tests pass 0 here, as their chord is started by a press and has no place in a
    // pattern.
    chord.steps = (std::uint8_t) length;
    chord.note = (std::uint8_t) note;
    chord.inversions[0].enabled = 1;
    return chord;
}

struct Note
{
    juce::int64 sample;
    int status;
    int pitch;

    bool operator== (const Note& o) const { return sample == o.sample && status == o.status && pitch == o.pitch; }
};

// Lies in the namespace of Note so that GoogleTest finds it and prints notes in failure messages.
// The status is shown in hex, and std::dec then sets the stream back so that the pitch is decimal
// again.
std::ostream& operator<< (std::ostream& os, const Note& n)
{
    return os << "{" << n.sample << ", 0x" << std::hex << n.status << std::dec << ", " << n.pitch << "}";
}

std::vector<Note> notesOf (const std::vector<EngineDriver::Event>& events)
{
    std::vector<Note> result;
    for (const auto& e : events)
    {
        const auto* d = e.message.getRawData();
        // The mask drops the channel and the bit that tells on from off, so 0x80 to 0x9f pass,
        // while a controller (0xb0) gives 0xa0 and is left out. The velocity is not kept; tests
        // that need it read the events themselves.
        if ((d[0] & 0xe0) == 0x80)
            result.push_back ({ e.sample, d[0], d[1] });
    }
    return result;
}

// Keeps the note-ons of every channel, since only the upper half of the status is compared.
std::vector<juce::int64> onsetSamples (const std::vector<EngineDriver::Event>& events)
{
    std::vector<juce::int64> result;
    for (const auto& n : notesOf (events))
        if ((n.status & 0xf0) == 0x90)
            result.push_back (n.sample);
    return result;
}

struct Instance
{
    explicit Instance (int blockSize = 512)
        : driver (rig, blockSize)
    {
        getThreadRandom().setSeed (7);
    }

    EngineRig& manager() { return rig; }
    KWRenderer& renderer() { return rig.renderer; }
    KWRendererTestAccess inside() { return KWRendererTestAccess (rig.renderer); }
    KWSequencerModel& sequencer() { return rig.sequencer; }

    /** Plays the user pattern with the transport running from host sample `from`. */
    void playUserPattern (const KWChordList64& chords, juce::int64 from = 0)
    {
        sequencer().humanChords.setValue (chords, notifyOnly);
        sequencer().enabled.setValue (true, notifyOnly);
        driver.playHead.timeInSamples = from;
        driver.playHead.playing = true;
    }

    // Each pair is a position inside the block and its message.
    std::vector<EngineDriver::Event> blockWith (const std::vector<std::pair<int, juce::MidiMessage>>& events)
    {
        juce::MidiBuffer midi;
        for (const auto& e : events)
            midi.addEvent (e.second, e.first);
        return driver.process (midi);
    }

    // True when the counters are zero for every pitch on every channel. One left above zero means
    // that a note-on has not had its note-off.
    bool noNoteCounted()
    {
        const auto& counts = KWRendererTestAccess (rig.renderer).noteCounts;
        return std::all_of (counts.begin(), counts.end(), [] (const auto& channel)
                            { return std::all_of (channel.begin(), channel.end(), [] (auto c)
                                                  { return c == 0; }); });
    }

    EngineRig rig;
    // Built from the rig, so it has to stay declared after it.
    EngineDriver driver;
};

// The notes that key 60 plays while the dice are as a new rig has them.
const std::vector<int> defaultChord { 60, 63, 67, 70, 77 };

TEST (KWRendererNoteInput, NoteOnPlaysTheDiceChordOnItsChannelAndNoteOffEndsIt)
{
    for (const auto channel : { 1, 5 })
    {
        SCOPED_TRACE (channel);
        Instance f;
        const auto on = f.blockWith ({ { 10, juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100) } });

        std::vector<Note> expectedOn, expectedOff;
        for (auto pitch : defaultChord)
        {
            // The status byte counts channels from 0, so channel 5 gives 0x94 for on and 0x84 for
            // off.
            expectedOn.push_back ({ 10, 0x90 + channel - 1, pitch });
            // The release comes at 300 in the second block, which starts at 512, so it is expected
            // at 812.
            expectedOff.push_back ({ 512 + 300, 0x80 + channel - 1, pitch });
        }

        EXPECT_EQ (notesOf (on), expectedOn);
        for (const auto& e : on)
            EXPECT_EQ (e.message.getVelocity(), 100);

        const auto off = f.blockWith ({ { 300, juce::MidiMessage::noteOff (channel, 60) } });
        EXPECT_EQ (notesOf (off), expectedOff);
        EXPECT_TRUE (f.noNoteCounted());
    }
}

TEST (KWRendererNoteInput, LaterNoteReplacesTheChordAndOnlyItsOwnReleaseEndsIt)
{
    Instance f;
    f.blockWith ({ { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } });
    const auto second = notesOf (f.blockWith ({ { 5, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) } }));

    // Five note-offs of the first chord followed by the five note-ons of the second. The offs must
    // come first, or a pitch that both chords share would be cut as soon as it is struck.
    ASSERT_EQ (second.size(), 10u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (second[i].status, 0x80) << "the first chord ends in the same sample";
    EXPECT_EQ (second[5].status, 0x90);
    EXPECT_EQ (second[5].sample, 512 + 5);

    // The sounding chord belongs to key 64 by now, so letting go of key 60 changes nothing.
    EXPECT_TRUE (notesOf (f.blockWith ({ { 0, juce::MidiMessage::noteOff (1, 60) } })).empty());

    const auto released = notesOf (f.blockWith ({ { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0) } }));
    EXPECT_EQ (released.size(), 5u) << "velocity 0 is a note-off";
    EXPECT_TRUE (f.noNoteCounted());
    EXPECT_FALSE (f.renderer().playedChord.getValue().first);
}

TEST (KWRendererSequencer, StepsFollowTheHostsSixteenths)
{
    Instance f;
    KWChordList64 chords;
    for (int step = 0; step < 5; ++step)
        chords.push_back (singleNote (step, 1, 60 + step));
    f.playUserPattern (chords);

    const auto played = f.driver.run (50);
    // Steps 1 and 3 fall on half samples (5512.5 and 16537.5) and are expected one half later. The
    // 50 blocks make 25600 samples, which takes in step 4 and ends before step 5 at 27562.5.
    EXPECT_EQ (onsetSamples (played), (std::vector<juce::int64> { 0, 5513, 11025, 16538, 22050 }));
}

TEST (KWRendererSequencer, ChordOfFourStepsEndsAtTheFifthBoundary)
{
    struct Case
    {
        const char* name;
        juce::int64 from;
        Note on, off;
    };

    const Case cases[] = {
        { "from step 0", 0, { 0, 0x90, 48 }, { 22050, 0x80, 48 } },
        { "joined at step 2", 11025, { 0, 0x90, 48 }, { 11025, 0x80, 48 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Instance f;
        // Four steps last 22050 samples. A host that starts at 11025 is already at step 2, so the
        // chord sounds at once and only for the two steps that remain.
        f.playUserPattern ({ singleNote (0, 4, 48) }, c.from);
        EXPECT_EQ (notesOf (f.driver.run (60)), (std::vector<Note> { c.on, c.off }));
    }
}

TEST (KWRendererSequencer, ActiveRangeJoinsTheHostPositionAndWraps)
{
    Instance f;
    KWChordList64 chords;
    for (int step = 4; step < 8; ++step)
        chords.push_back (singleNote (step, 1, 60 + step));
    f.sequencer().activeRange.setValue (juce::Range<int> (4, 7), notifyOnly);
    // Host step 10 is two rounds of the four-step range and two steps more, so playback joins at 4
    // + 2 = 6 and goes back to 4 after 7.
    f.playUserPattern (chords, (juce::int64) (10 * 5512.5));

    std::vector<int> steps;
    for (const auto& n : notesOf (f.driver.run (50)))
        if ((n.status & 0xf0) == 0x90)
            steps.push_back (n.pitch - 60);

    // Checked before resize(), which would fill a shorter list up with zeros.
    ASSERT_GE (steps.size(), 5u);
    steps.resize (5);
    EXPECT_EQ (steps, (std::vector<int> { 6, 7, 4, 5, 6 }));
}

TEST (KWRendererSequencer, RangesOutsideTheTableStillStep)
{
    // One range lies past the 64 steps, one starts below 0 and one covers a single step.
    const juce::Range<int> ranges[] = { { 70, 90 }, { -5, 1 }, { 3, 3 } };

    for (const auto& range : ranges)
    {
        SCOPED_TRACE (range.getStart());
        Instance f;
        f.sequencer().activeRange.setValue (range, notifyOnly);
        f.playUserPattern ({ singleNote (63, 1, 50), singleNote (0, 1, 51), singleNote (3, 1, 52) });
        f.driver.run (60);

        // The step itself is read from inside the renderer, since these ranges need not play a
        // note; it has to stay within 0 to 63.
        const auto step = f.inside().stepPosition;
        EXPECT_GE (step, 0);
        EXPECT_LE (step, 63);
    }
}

TEST (KWRendererSequencer, OverlappingChordsOfOnePatternLeaveNoNoteHanging)
{
    Instance f;
    // The first chord would last until step 4, but the second starts at step 2, sample 11025, and
    // ends it there.
    f.playUserPattern ({ singleNote (0, 4, 48), singleNote (2, 4, 50) });
    const auto first = notesOf (f.driver.run (30));

    const std::vector<Note> expected { { 0, 0x90, 48 }, { 11025, 0x80, 48 }, { 11025, 0x90, 50 } };
    ASSERT_GE (first.size(), 3u);
    EXPECT_EQ (std::vector<Note> (first.begin(), first.begin() + 3), expected);

    // The second chord is still sounding after 30 blocks, as it lasts until step 6. Stopping the
    // transport has to end it, or its counter would stay up.
    f.driver.playHead.playing = false;
    f.driver.run (2);
    EXPECT_TRUE (f.noNoteCounted());
}

TEST (KWRendererSequencer, InfinityPassRegeneratesTheGeneratedPattern)
{
    Instance f;
    f.sequencer().activeRange.setValue (juce::Range<int> (0, 1), notifyOnly);
    f.sequencer().infinityEnabled.setValue (true, notifyOnly);
    // With no user chords, whatever sounds later must come from the generated pattern.
    f.playUserPattern ({});
    ASSERT_TRUE (f.sequencer().zadurOzazid.getValue().empty());

    // The range of two steps lasts 11025 samples and 30 blocks are 15360, so the first pass is
    // over before the pattern is read.
    f.driver.run (30);
    EXPECT_FALSE (f.sequencer().zadurOzazid.getValue().empty());
    EXPECT_FALSE (onsetSamples (f.driver.run (30)).empty()) << "the new pattern plays";
}

TEST (KWRendererSequencer, HostLoopsAndLocatesWhilePlayingJoinTheNewPositionAsAtAStart)
{
    // Two bars of sixteenths at 120 bpm: bar 1 is one chord (48), bar 2 another (72). A bar is
    // 88200 samples, 200 blocks of 441.
    constexpr int blocksPerBar = 200;
    constexpr juce::int64 bar = 88200;

    struct Case
    {
        const char* name;
        // Called before each block is rendered, so a test can move the host the way a loop, a
        // locate or a tempo change does.
        std::function<void (int block, TestPlayHead&)> beforeBlock;
        int numBlocks;
        std::vector<Note> expected;
    };

    const Case cases[] = {
        { "straight through", [] (int, TestPlayHead&) {}, 2 * blocksPerBar, { { 0, 0x90, 48 }, { bar, 0x80, 48 }, { bar, 0x90, 72 } } },
        { "bar 1 looped", [] (int block, TestPlayHead& head)
          { if (block > 0 && block % blocksPerBar == 0) head.timeInSamples = 0; },
          3 * blocksPerBar,
          { { 0, 0x90, 48 }, { bar, 0x80, 48 }, { bar, 0x90, 48 }, { 2 * bar, 0x80, 48 }, { 2 * bar, 0x90, 48 } } },
        { "located from step 8 into step 20", [] (int block, TestPlayHead& head)
          { if (block == blocksPerBar / 2) head.timeInSamples = (juce::int64) (20 * 5512.5); },
          blocksPerBar,
          { { 0, 0x90, 48 }, { bar / 2, 0x80, 48 }, { bar / 2, 0x90, 72 } } },
        { "a position that never moves", [] (int, TestPlayHead& head)
          { head.timeInSamples = 0; },
          2 * blocksPerBar,
          { { 0, 0x90, 48 } } },
        { "the standalone's tempo change, which keeps the beat", [] (int block, TestPlayHead& head)
          {
              if (block == blocksPerBar / 2)
              {
                  // Block 100 starts at 44100, which is step 8 at 120 bpm. Doubling the time to
                  // 88200 keeps it at step 8 for 60 bpm, where a sixteenth is 11025 samples, so
                  // the sounding chord must be neither ended nor struck again.
                  head.timeInSamples = head.timeInSamples * 120 / 60;
                  head.bpm = 60.0;
              }
          },
          blocksPerBar,
          { { 0, 0x90, 48 } } },
    };

    // With one tempo, a host's musical position (quarter notes from its sample time, exact or on
    // a host's grid of 960 a quarter) moves nothing by a sample.
    const struct
    {
        const char* name;
        bool musical;
        double ticksPerQuarter; // 0: exact
    } forms[] = { { "the sample time alone", false, 0.0 }, { "with a musical position", true, 0.0 }, { "with a musical position on ticks", true, 960.0 } };

    for (const auto& form : forms)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + form.name);
            // Blocks of 441 divide a bar evenly, so each jump takes effect exactly on a bar line
            // or in the middle of a bar.
            Instance f (441);
            f.playUserPattern ({ singleNote (0, 16, 48), singleNote (16, 16, 72) });
            auto& head = f.driver.playHead;
            head.hasPpq = form.musical;

            std::vector<Note> played;
            for (int block = 0; block < c.numBlocks; ++block)
            {
                // Runs before the quarters are worked out, so that the sample time and the musical
                // position report the same move.
                c.beforeBlock (block, head);
                const auto quarters = (double) head.timeInSamples / 44100.0 * head.bpm / 60.0;
                // Rounding down to ticks makes the report late by less than one tick, about 23
                // samples at 120 bpm. The expected notes do not allow for that.
                head.ppqPosition = form.ticksPerQuarter > 0.0 ? std::floor (quarters * form.ticksPerQuarter) / form.ticksPerQuarter : quarters;

                for (const auto& n : notesOf (f.driver.process()))
                    played.push_back (n);
            }

            EXPECT_EQ (played, c.expected);
        }
    }
}

/** A host's tempo map at 44.1 kHz: one tempo up to the start of a host sixteenth, another from
    there on. As hosts do, it reports the tempo and the musical position at a block's first sample.
*/
struct TempoMap
{
    double bpmBefore;
    double bpmFrom;
    int changeStep;

    // A sixteenth is a quarter of 60 / bpm seconds, hence 15 / bpm: 5512.5 samples at 120 bpm and
    // 11025 at 60.
    static double sixteenth (double bpm) { return 44100.0 * 15.0 / bpm; }
    double changeSample() const { return changeStep * sixteenth (bpmBefore); }

    // Both branches agree at the change, so the position never leaps. From 120 to 60 bpm at step 3
    // the change is at 16537.5, and sample 27562.5 is one new sixteenth later: step 4, or 1.0
    // quarter.
    double quartersAt (double sample) const
    {
        return sample < changeSample() ? sample / sixteenth (bpmBefore) / 4.0
                                       : (changeStep + (sample - changeSample()) / sixteenth (bpmFrom)) / 4.0;
    }

    // Works from the head's sample time, which has to be set first, even in a test that hides that
    // time from the renderer.
    void report (TestPlayHead& head) const
    {
        const auto at = (double) head.timeInSamples;
        head.bpm = at < changeSample() ? bpmBefore : bpmFrom;
        head.hasPpq = true;
        head.ppqPosition = quartersAt (at);
    }
};

// In the slower case the change at 16537.5 lies in the block from 16384, which keeps 120 bpm and
// so plays step 4 at 22050. The next block starts at 24576 with the host back at step 3.73. Its
// crossing into step 4 at 27562.5 must start nothing, as that step has been played, and step 5
// follows at 38588.
TEST (KWRendererSequencer, TempoChangeTakesEffectFromTheNextBlockWithoutAnExtraOrASkippedStep)
{
    struct Case
    {
        const char* name;
        TempoMap map;
        int blockSize;
        bool withSampleTime;
        std::vector<Note> expected;
    };

    // One chord per sixteenth, on note 60 + step. The host's steps after the change start at its
    // start plus whole new sixteenths; a step inside the change's block keeps the old tempo.
    const Case cases[] = {
        { "between two blocks, 120 then 90 bpm from step 8", { 120.0, 90.0, 8 }, 441, true, { { 38588, 0x90, 67 }, { 44100, 0x90, 68 }, { 51450, 0x90, 69 }, { 58800, 0x90, 70 } } },
        // The old tempo counts step 4 at 22050, inside the block; the host reaches it at 27562.5.
        { "slower inside a block, the old tempo a step ahead", { 120.0, 60.0, 3 }, 8192, true, { { 16538, 0x90, 63 }, { 22050, 0x90, 64 }, { 38588, 0x90, 65 }, { 49613, 0x90, 66 } } },
        // The host's step 4 starts at 71662.5, inside the block; the next block starts it.
        { "faster inside a block, the old tempo a step behind", { 30.0, 120.0, 3 }, 8192, true, { { 66150, 0x90, 63 }, { 73728, 0x90, 64 }, { 77175, 0x90, 65 }, { 82688, 0x90, 66 } } },
        { "a host that gives only its musical position", { 120.0, 60.0, 3 }, 8192, false, { { 16538, 0x90, 63 }, { 22050, 0x90, 64 }, { 38588, 0x90, 65 }, { 49613, 0x90, 66 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Instance f (c.blockSize);
        KWChordList64 chords;
        for (int step = 0; step < 16; ++step)
            chords.push_back (singleNote (step, 1, 60 + step));
        f.playUserPattern (chords);
        // When false, the renderer is given the quarter notes only and has to find the same steps
        // from them.
        f.driver.playHead.hasTime = c.withSampleTime;

        const auto last = c.expected.back().sample;
        std::vector<Note> ons;

        // Goes on until the block that holds the last expected note has been rendered.
        while (f.driver.samplesDone <= last)
        {
            f.driver.playHead.timeInSamples = f.driver.samplesDone;
            c.map.report (f.driver.playHead);

            // Only the stretch between the first and the last expected note is compared, but all
            // of it, so a step played twice or left out in between shows up.
            for (const auto& n : notesOf (f.driver.process()))
                if ((n.status & 0xf0) == 0x90 && n.sample >= c.expected.front().sample && n.sample <= last)
                    ons.push_back (n);
        }

        EXPECT_EQ (ons, c.expected);
    }
}

TEST (KWRendererSequencer, RoundedPositionKnownMoreFinelyPlaysNoStepTwice)
{
    // 120 then 90 bpm from step 8 (sample 44100); at 90 a step is 7350 samples and a quarter
    // 29400, steps 10 and 11 start at 58800 and 66150. Blocks of 7348: the first at 90 starts at
    // 51436. Its rounded report puts the host 20 samples further on, so step 10 starts 20 samples
    // early, near its end; the next block's report, 20 samples short, narrows the position back
    // to the exact one, where the count stands a step back: step 10's boundary starts nothing.
    constexpr int blockSize = 7348;
    Instance f (blockSize);
    KWChordList64 chords;
    for (int step = 0; step < 16; ++step)
        chords.push_back (singleNote (step, 1, 60 + step));
    f.playUserPattern (chords);
    const TempoMap map { 120.0, 90.0, 8 };
    std::vector<Note> ons;

    for (int block = 0; block < 10; ++block)
    {
        auto& head = f.driver.playHead;
        head.timeInSamples = f.driver.samplesDone;
        map.report (head);
        // Dividing by 29400 turns samples into quarters at 90 bpm. Block 7 covers 51436 to 58783,
        // so step 10, moved forward to 58780, still falls inside it. The ten blocks end at 73480,
        // just short of step 12 at 73500.
        head.ppqPosition += (block == 7 ? 20.0 : block == 8 ? -20.0
                                                            : 0.0)
                            / 29400.0;

        for (const auto& n : notesOf (f.driver.process()))
            if ((n.status & 0xf0) == 0x90 && n.sample >= 44100)
                ons.push_back (n);
    }

    // Step 9 inside the change's block, at the old tempo's count.
    EXPECT_EQ (ons, (std::vector<Note> { { 44100, 0x90, 68 }, { 49613, 0x90, 69 }, { 58780, 0x90, 70 }, { 66150, 0x90, 71 } }));
}

TEST (KWRendererPads, LatchedPadWaitsForTheNextSixteenth)
{
    Instance f (16);
    f.playUserPattern ({});
    // 407 blocks of 16 are 6512 samples, which is past step 1 at 5512.5, so the next sixteenth for
    // the pad is step 2 at 11025.
    f.driver.run (6512 / 16);

    f.renderer().setPadsConfiguration (singleNote (0, 0, 55));
    const auto played = notesOf (f.driver.run (400));

    ASSERT_FALSE (played.empty());
    EXPECT_EQ (played.front(), (Note { 11025, 0x90, 55 }));
}

TEST (KWRendererPads, LatchedPadWaitsForTheHostsNextSixteenthAfterATempoChange)
{
    const struct
    {
        const char* name;
        TempoMap map;
        int blockSize;
        // The press comes just before this block is rendered, so it takes place at this number
        // times the block size: 110 * 441 = 48510.
        int blocksBeforePress;
        Note expected;
    } cases[] = {
        // Pressed at 48510: the host's sixteenths run 44100 + k * 6615 from its change on.
        { "120 then 100 bpm from step 8", { 120.0, 100.0, 8 }, 441, 110, { 50715, 0x90, 55 } },
        // Pressed at 24576, where the old tempo's count had passed the host's step 4 (27562.5).
        { "slower inside a block, the old tempo a sixteenth ahead", { 120.0, 60.0, 3 }, 8192, 3, { 27563, 0x90, 55 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Instance f (c.blockSize);
        f.playUserPattern ({});
        std::vector<Note> played;

        // Twenty more blocks are 8820 samples at the smaller size, well over the 2205 that the
        // first case has to wait.
        for (int block = 0; block < c.blocksBeforePress + 20; ++block)
        {
            if (block == c.blocksBeforePress)
                f.renderer().setPadsConfiguration (singleNote (0, 0, 55));

            f.driver.playHead.timeInSamples = f.driver.samplesDone;
            c.map.report (f.driver.playHead);

            for (const auto& n : notesOf (f.driver.process()))
                played.push_back (n);
        }

        // front() must not be called on an empty list, so a pad that never sounded ends the test
        // here.
        ASSERT_FALSE (played.empty());
        EXPECT_EQ (played.front(), c.expected);
    }
}

TEST (KWRendererPads, FreePadStartsAtOnceAndReleaseEndsIt)
{
    Instance f;
    f.sequencer().lockPadsToTempo.setValue (false, notifyOnly);
    f.driver.run (2);

    // Two blocks have been played, so the pad is expected at the very start of the third, sample
    // 1024.
    f.renderer().setPadsConfiguration (singleNote (0, 0, 55));
    EXPECT_EQ (notesOf (f.driver.run (1)), (std::vector<Note> { { 1024, 0x90, 55 } }));
    EXPECT_TRUE (f.renderer().playedChord.getValue().first);

    // Ends the chord at the start of the next block, 1536, not at the moment of the call.
    f.renderer().releasePadChord();
    EXPECT_EQ (notesOf (f.driver.run (1)), (std::vector<Note> { { 1536, 0x80, 55 } }));
    EXPECT_FALSE (f.renderer().playedChord.getValue().first);
}

TEST (KWRendererNoteInput, EditedArpeggioTakesTheNewVelocityAtItsNextStep)
{
    Instance f;
    auto& dice = f.manager().dice;
    dice.chordMode.setValue (KWChordMode::arp, notifyOnly);
    dice.arpeggiatorMode.setValue (KWArpeggiatorMode::up, notifyOnly);
    dice.arpeggiatorNoteLength.setValue (KWNoteLength::sixteenth, notifyOnly);

    const auto first = f.blockWith ({ { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    ASSERT_EQ (onsetSamples (first), (std::vector<juce::int64> { 0 }));

    // The value pairs a playing flag with the chord. It is read, changed and written back whole,
    // so the flag stays set and only the velocities differ.
    auto edited = f.renderer().playedChord.getValue();
    ASSERT_TRUE (edited.first);
    edited.second.velocities.fill (50);
    f.renderer().playedChord.setValue (edited, notifyOnly);

    std::vector<EngineDriver::Event> ons;
    // These 12 blocks reach sample 6656, which takes in the arpeggio's second step at 5513 and not
    // its third at 11025.
    for (const auto& e : f.driver.run (12))
        if (e.message.isNoteOn())
            ons.push_back (e);

    ASSERT_FALSE (ons.empty());
    EXPECT_EQ (ons.front().sample, 5513) << "the arpeggio keeps its time";
    EXPECT_EQ (ons.front().message.getVelocity(), 50);
}

TEST (KWRendererSequencer, LinearUserChordCutsTheGeneratedChordAndSounds)
{
    Instance f;
    f.sequencer().linear.setValue (true, notifyOnly);
    // This is the generated pattern and the one below is the user's. The generated chord covers
    // steps 0 to 3 and the user's chord starts in the middle of it, at step 2.
    f.sequencer().zadurOzazid.setValue (KWChordList64 { singleNote (0, 4, 48) }, notifyOnly);
    f.playUserPattern ({ singleNote (2, 1, 72) });

    // Sixteenths of 5512.5 samples: step 2 starts at sample 11025, step 3 at 16538, step 4 at 22050.
    const auto played = notesOf (f.driver.run (50));
    // Keeps what happens before step 4, up to which the generated chord would have lasted if
    // nothing had cut it.
    const auto firstPass = std::vector<Note> (played.begin(), std::find_if (played.begin(), played.end(), [] (const Note& n)
                                                                            { return n.sample >= 22050; }));

    EXPECT_EQ (firstPass, (std::vector<Note> { { 0, 0x90, 48 }, { 11025, 0x80, 48 }, { 11025, 0x90, 72 }, { 16538, 0x80, 72 } }))
        << "the generated chord is not struck again for the rest of its steps";
}

TEST (KWRendererPads, RestartRequestEndsThePadChordAndPadsDoNotCountAsPlayedChords)
{
    Instance f;
    f.sequencer().lockPadsToTempo.setValue (false, notifyOnly);
    f.driver.run (1);

    f.renderer().setPadsConfiguration (singleNote (0, 0, 55));
    EXPECT_EQ (notesOf (f.driver.run (1)), (std::vector<Note> { { 512, 0x90, 55 } }));
    EXPECT_FALSE (f.renderer().hasPlayedChord.getValue()) << "a pad is no played chord";

    // With no new pad waiting, the request simply ends the sounding chord at the start of the next
    // block.
    f.renderer().requestPadChordRestart();
    EXPECT_EQ (notesOf (f.driver.run (1)), (std::vector<Note> { { 1024, 0x80, 55 } }));
    EXPECT_FALSE (f.renderer().playedChord.getValue().first);

    f.blockWith ({ { 3, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    EXPECT_TRUE (f.renderer().hasPlayedChord.getValue()) << "note input plays a chord";

    // Cleared by hand first, so that a release which set the flag again would be noticed.
    f.renderer().hasPlayedChord.setValue (false, notifyOnly);
    f.blockWith ({ { 3, juce::MidiMessage::noteOff (1, 60) } });
    EXPECT_FALSE (f.renderer().hasPlayedChord.getValue()) << "only a note-on that plays a chord sets it";
}

/** Loads a fixed user pattern for any pad, as the presets manager does on the audio thread. */
struct PresetLoadingRig : EngineRig
{
    void loadSequencerPresetForPad (int padIndex) override
    {
        // The base call stays because the tests read padPresetsLoaded to see which pads were asked
        // for.
        EngineRig::loadSequencerPresetForPad (padIndex);
        sequencer.humanChords.setValue (preset, notifyOnly);
    }

    KWChordList64 preset;
};

TEST (KWRendererSequencer, PresetLoadedByControllerPlaysWithoutWaitingForTheMessageThread)
{
    // "Load Preset" for pad 0 is action row 10 of a fresh instance's mappings.
    constexpr int loadPresetPad0Cc = 14 + 10;
    getThreadRandom().setSeed (7);
    PresetLoadingRig rig;
    rig.preset = { singleNote (1, 4, 55) };
    EngineDriver driver (rig, 512);

    rig.sequencer.humanChords.setValue ({ singleNote (0, 16, 48) }, notifyOnly);
    rig.sequencer.enabled.setValue (true, notifyOnly);
    driver.playHead.playing = true;
    // Two blocks leave chord 48 sounding and put the controller's block at 1024, so its event at
    // 100 is expected at 1124.
    driver.run (2);

    // No message-thread tick runs from here on: an offline render goes as fast as it can.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, loadPresetPad0Cc, 127), 100);
    auto events = driver.process (midi);
    // Takes the run to sample 11776, past step 1 but well before the loaded chord ends at step 5,
    // so exactly one note-off and one note-on remain.
    const auto later = driver.run (20);
    events.insert (events.end(), later.begin(), later.end());

    EXPECT_EQ (rig.padPresetsLoaded, (std::vector<int> { 0 }));
    const auto notes = notesOf (events);
    ASSERT_EQ (notes.size(), 2u) << "the old chord ends, the loaded one starts at its step";
    EXPECT_EQ (notes[0], (Note { 1024 + 100, 0x80, 48 }));
    EXPECT_EQ (notes[1].status, 0x90);
    EXPECT_EQ (notes[1].pitch, 55);
    EXPECT_NEAR ((double) notes[1].sample, 5512.5, 1.0) << "step 1 of the loaded pattern";
}

TEST (KWRendererSequencer, PresetsLoadedByControllerInsideOneBlockPlayFromTheNextStepOfThatBlock)
{
    constexpr int loadPresetPad0Cc = 14 + 10;
    getThreadRandom().setSeed (7);
    PresetLoadingRig rig;
    rig.preset = { singleNote (1, 4, 55) };
    // A block of 8192 samples holds steps 0 and 1 (5512.5) but not step 2 at 11025.
    EngineDriver driver (rig, 8192);

    rig.sequencer.humanChords.setValue ({ singleNote (0, 16, 48) }, notifyOnly);
    rig.sequencer.enabled.setValue (true, notifyOnly);
    driver.playHead.playing = true;

    // Three presses before step 1, all in the block that also holds steps 0 and 1.
    juce::MidiBuffer midi;

    for (const auto at : { 100, 200, 300 })
        midi.addEvent (juce::MidiMessage::controllerEvent (1, loadPresetPad0Cc, 127), at);

    const auto notes = notesOf (driver.process (midi));

    EXPECT_EQ (rig.padPresetsLoaded, (std::vector<int> { 0, 0, 0 }));
    // The second and third press find nothing sounding, so they load the pattern again without
    // adding a note.
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0], (Note { 0, 0x90, 48 }));
    EXPECT_EQ (notes[1], (Note { 100, 0x80, 48 })) << "the first press ends the sounding chord";
    EXPECT_EQ (notes[2].status, 0x90);
    EXPECT_EQ (notes[2].pitch, 55);
    EXPECT_NEAR ((double) notes[2].sample, 5512.5, 1.0) << "step 1 of the loaded pattern, in the same block";

    // Between blocks the renderer's copy holds the loaded pattern.
    ASSERT_EQ (KWRendererTestAccess (rig.renderer).userSequence.chords.size(), 1u);
    EXPECT_EQ (KWRendererTestAccess (rig.renderer).userSequence.chords[0].note, 55);
}

} // namespace KWRendererPlaybackTests
