/*
 * Plays random scenarios twice, once through processEverySample() and once through processBlock(),
 * and demands the same MIDI bytes at the same positions in every block. makeScenario() turns a
 * seed into settings, chords and a script of blocks. run() builds a fresh rig from them, applies
 * each block's host changes, edits and presses, renders the block and copies its output. The
 * thread's random generator is seeded anew at the start of each run, since the renderer draws from
 * it while it plays. A failure names the seed and the block, which is enough to build the same
 * scenario again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/KWRandom.h"
#include "core/KWScopedDeferNotifications.h"
#include "helpers/EngineRig.h"
#include "helpers/KWRendererTestAccess.h"

namespace KWRendererDifferentialTests
{
using KWWriteFlags::notifyOnly;

/** What happens before one block: a host change, an edit, a press, and the block's MIDI. */
struct BlockScript
{
    int numSamples = 512;
    double bpm = 120.0;
    bool playing = true;
    bool jump = false;
    juce::int64 jumpTo = 0;
    // Only read together with a jump: it hides the sample time for that one block, so the position
    // has to come from the quarter notes alone.
    bool hasPpqOnly = false;
    int pad = -1; // -1 nothing, 0..15 press that pad chord, 16 release
    bool panic = false;
    // In this and the five settings below, -1 leaves the sequencer as it is. Otherwise noteLength
    // is 0 to 11 and the others are 0 for off and 1 for on.
    int noteLength = -1;
    int linear = -1;
    int lockPads = -1;
    int robot = -1;
    int human = -1;
    int enabled = -1;
    bool regenerate = false;
    std::vector<std::pair<int, juce::MidiMessage>> midi;
};

// Each field takes its draws in a fixed order. Adding, removing or moving one changes the rest of
// the scenario for every seed, so a seed noted from an earlier failure would no longer lead to it.
KWChord randomChord (juce::Random& r)
{
    KWChord chord;
    chord.mode = (KWChordMode) r.nextInt (3);
    chord.arpeggiatorMode = (KWArpeggiatorMode) r.nextInt (6);
    chord.arpeggiatorNoteLength = (KWNoteLength) r.nextInt (12);
    chord.arpeggiatorSwing = (std::uint8_t) r.nextInt (128);
    chord.note = (std::uint8_t) (36 + r.nextInt (60));
    chord.root = (std::uint8_t) r.nextInt (12);
    chord.scale = (std::uint8_t) r.nextInt (42);
    chord.chord = (std::uint8_t) r.nextInt (52);
    chord.absolute = (std::uint8_t) r.nextInt (2);

    for (int v = 0; v < KWChord::numVoices; ++v)
    {
        // Voice 0 is always on, so no chord is without a note.
        chord.inversions[(size_t) v].enabled = (std::uint8_t) (v == 0 || r.nextBool());
        chord.inversions[(size_t) v].octave = (std::int8_t) (r.nextInt (3) - 1);
        chord.velocities[(size_t) v] = (std::uint8_t) (1 + r.nextInt (127));
        chord.timings[(size_t) v] = (std::uint8_t) r.nextInt (101);
        chord.syncTimings[(size_t) v] = (std::uint8_t) r.nextInt (13);
    }

    chord.inversionsInfinity = (std::uint8_t) (r.nextInt (4) == 0);
    chord.velocitiesInfinity = (std::uint8_t) (r.nextInt (4) == 0);
    return chord;
}

struct Scenario
{
    juce::int64 seed = 0;
    double sampleRate = 44100.0;
    juce::int64 startTime = 0;
    int steps = 16;
    int rangeStart = 0;
    int rangeEnd = 15;
    bool infinity = false;
    int infinityCycles = 1;
    int octave = 0;
    /** The host also reports its musical position, which moves at each block's tempo. */
    bool musical = false;
    KWChordList64 user;
    KWChordList16 pads;
    std::vector<BlockScript> blocks;
};

Scenario makeScenario (juce::int64 seed)
{
    juce::Random r (seed);
    Scenario s;
    s.seed = seed;
    s.sampleRate = r.nextBool() ? 44100.0 : 48000.0;
    // One scenario in three starts at 0 or up to 5999 samples before it, as a host does in its
    // pre-roll.
    s.startTime = r.nextInt (3) == 0 ? -(juce::int64) r.nextInt (6000) : (juce::int64) r.nextInt (200000);
    s.steps = 1 + r.nextInt (32);
    // nextInt (n) needs n above 0 and returns 0 to n - 1. There is at least one step and
    // rangeStart is below the step count, so both calls are valid and the range ends inside the
    // pattern: with 16 steps and a start of 10, up to 5 is added and the end is at most 15.
    s.rangeStart = r.nextInt (s.steps);
    s.rangeEnd = s.rangeStart + r.nextInt (s.steps - s.rangeStart);
    s.infinity = r.nextBool();
    s.infinityCycles = 1 + r.nextInt (3);
    s.octave = r.nextInt (5) - 2;
    // Apart from the draws above, so the scripts stay those of their seeds.
    s.musical = seed % 2 == 0;

    for (int step = 0; step < s.steps;)
    {
        const auto length = 1 + r.nextInt (4);

        if (r.nextBool())
        {
            auto chord = randomChord (r);
            chord.firstStep = (std::uint8_t) step;
            // Cuts a chord that would run past the pattern: at step 14 of 16, a length of 4
            // becomes 2.
            chord.steps = (std::uint8_t) juce::jmin (length, s.steps - step);
            s.user.push_back (chord);
        }

        // Moves on by the full length whether a chord or a gap was drawn, so the chords never
        // overlap here.
        step += length;
    }

    for (int p = 0; p < 16; ++p)
    {
        if (r.nextBool())
        {
            auto chord = randomChord (r);
            chord.firstStep = (std::uint8_t) p;
            // About half of the pads get a chord and the list has no gaps, so a block's pad number
            // picks a place in this list, which need not be the p it was made for.
            s.pads.push_back (chord);
        }
    }

    const auto numBlocks = 4 + r.nextInt (10);
    // Tempo and transport state are kept outside the loop and change only now and then, so most
    // blocks carry on from the one before.
    auto bpm = 40.0 + r.nextDouble() * 260.0;
    auto playing = r.nextInt (5) != 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        BlockScript block;
        // Mostly ordinary sizes, now and then a single sample or the largest.
        const auto kind = r.nextInt (10);
        block.numSamples = kind == 0 ? 1 : kind == 1 ? 4096
                                       : kind < 4    ? 1 + r.nextInt (64)
                                                     : 1 + r.nextInt (2048);

        if (r.nextInt (6) == 0)
            bpm = 20.0 + r.nextDouble() * 400.0;

        block.bpm = bpm;

        if (r.nextInt (8) == 0)
            playing = ! playing;

        block.playing = playing;

        if (r.nextInt (10) == 0)
        {
            block.jump = true;
            // One jump in four goes to 0 or to a time before it.
            block.jumpTo = r.nextInt (4) == 0 ? -(juce::int64) r.nextInt (3000) : (juce::int64) r.nextInt (400000);
            block.hasPpqOnly = r.nextInt (4) == 0;
        }

        if (r.nextInt (5) == 0)
            block.pad = r.nextInt (17);

        block.panic = r.nextInt (30) == 0;

        if (r.nextInt (12) == 0)
            block.noteLength = r.nextInt (12);

        if (r.nextInt (10) == 0)
            block.linear = r.nextInt (2);

        if (r.nextInt (12) == 0)
            block.lockPads = r.nextInt (2);

        if (r.nextInt (15) == 0)
            block.robot = r.nextInt (2);

        if (r.nextInt (15) == 0)
            block.human = r.nextInt (2);

        if (r.nextInt (20) == 0)
            block.enabled = r.nextInt (2);

        block.regenerate = r.nextInt (15) == 0;

        const auto numEvents = r.nextInt (3) == 0 ? r.nextInt (6) : 0;

        for (int e = 0; e < numEvents; ++e)
        {
            // Positions may fall in the pre-roll or past the block, as hosts send them.
            const auto position = r.nextInt (block.numSamples + 4) - 2;
            const auto channel = 1 + r.nextInt (2);
            const auto what = r.nextInt (4);

            if (what == 0)
                block.midi.push_back ({ position, juce::MidiMessage::noteOn (channel, 40 + r.nextInt (40), (juce::uint8) (1 + r.nextInt (127))) });
            else if (what == 1)
                block.midi.push_back ({ position, juce::MidiMessage::noteOff (channel, 40 + r.nextInt (40)) });
            else
            {
                // All 42 actions (controllers 14..55), pressed, released or anywhere between.
                const auto value = r.nextInt (3) == 0 ? r.nextInt (128) : (r.nextBool() ? 127 : 0);
                // Two values in three are exactly 127 or 0, since some actions answer to 127 alone
                // and evenly spread values would seldom fire them.
                block.midi.push_back ({ position, juce::MidiMessage::controllerEvent (channel, 14 + r.nextInt (42), value) });
            }
        }

        s.blocks.push_back (std::move (block));
    }

    return s;
}

using Output = std::vector<std::vector<std::pair<int, std::vector<juce::uint8>>>>;

// The flag chooses the walk and nothing else. A step taken for one walk only, or an extra random
// draw in one of them, would show up as a difference that the renderer did not cause.
Output run (const Scenario& s, bool reference)
{
    // Both walks draw the same random numbers: the dice, the arpeggios and the re-rolls.
    getThreadRandom().setSeed (s.seed);

    EngineRig rig;
    auto& sequencer = rig.sequencer;
    auto& renderer = rig.renderer;

    sequencer.enabled.setValue (true, notifyOnly);
    sequencer.steps.setValue (s.steps, notifyOnly);
    sequencer.activeRange.setValue (juce::Range<int> (s.rangeStart, s.rangeEnd), notifyOnly);
    sequencer.infinityEnabled.setValue (s.infinity, notifyOnly);
    sequencer.infinityCycles.setValue (s.infinityCycles, notifyOnly);
    sequencer.globalOctave.setValue (s.octave, notifyOnly);
    sequencer.humanChords.setValue (s.user, notifyOnly);
    sequencer.padChords.setValue (s.pads, notifyOnly);
    sequencer.rhythmicPreset.setValue ((int) (s.seed % 18), notifyOnly);
    // Comes after the settings, so the first pattern is drawn with this scenario's values in
    // place. Its draws come from the seeded generator and are the same in both runs.
    rig.dice.generateSequence (false);

    renderer.prepareToPlay (s.sampleRate);

    TestPlayHead head;
    head.timeInSamples = s.startTime;
    Output output;
    juce::MidiBuffer midi;

    // Samples in a quarter note: 22050 at 120 bpm and 44.1 kHz.
    const auto quarterSamples = [&s] (double bpm)
    { return 60.0 / bpm * s.sampleRate; };
    // The musical position is counted separately from the sample time. It starts from the first
    // block's tempo and from then on moves by each block's own.
    auto quarters = (double) s.startTime / quarterSamples (s.blocks.empty() ? 120.0 : s.blocks.front().bpm);

    for (const auto& block : s.blocks)
    {
        head.bpm = block.bpm;
        head.playing = block.playing;
        head.hasPpq = s.musical;

        if (block.jump)
        {
            // A jump overwrites the time that advance() left after the previous block, and the
            // musical position is set to the same place at this block's tempo.
            head.timeInSamples = block.jumpTo;
            head.hasTime = ! block.hasPpqOnly;
            head.hasPpq = s.musical || block.hasPpqOnly;
            quarters = (double) block.jumpTo / quarterSamples (block.bpm);
        }

        // When only the musical position is given, it is worked out with a quarter of half a
        // second, as at 120 bpm, whatever the block's tempo: a jump to 44100 at 44.1 kHz is
        // reported as 2.0.
        head.ppqPosition = block.jump && block.hasPpqOnly ? (double) block.jumpTo / (s.sampleRate * 0.5) : quarters;

        if (block.noteLength >= 0)
            sequencer.noteLength.setValue ((KWNoteLength) block.noteLength, notifyOnly);
        if (block.linear >= 0)
            sequencer.linear.setValue (block.linear == 1, notifyOnly);
        if (block.lockPads >= 0)
            sequencer.lockPadsToTempo.setValue (block.lockPads == 1, notifyOnly);
        if (block.robot >= 0)
            sequencer.robotEnabled.setValue (block.robot == 1, notifyOnly);
        if (block.human >= 0)
            sequencer.humanEnabled.setValue (block.human == 1, notifyOnly);
        if (block.enabled >= 0)
            sequencer.enabled.setValue (block.enabled == 1, notifyOnly);
        if (block.regenerate)
            rig.dice.generateSequence (false);

        // A number at or past the end of the pad list presses nothing; the size check keeps it
        // from reading beyond the list.
        if (block.pad == 16)
            renderer.requestPadChordRestart();
        else if (block.pad >= 0 && (size_t) block.pad < s.pads.size())
            renderer.setPadsConfiguration (s.pads[(size_t) block.pad]);

        if (block.panic)
            renderer.requestAllNotesOff();

        midi.clear();
        for (const auto& [position, message] : block.midi)
            midi.addEvent (message, position);

        {
            const KWScopedDeferNotifications deferred;
            // Read once the head has its final values for this block; both walks are given a
            // position made in the same way.
            const auto position = KWRenderer::readPosition (&head);

            if (reference)
                KWRendererTestAccess (renderer).processEverySample (midi, block.numSamples, position);
            else
                renderer.processBlock (midi, block.numSamples, position);
        }

        auto& events = output.emplace_back();
        // The metadata points into the MIDI buffer, which is cleared for the next block, so the
        // bytes are copied out.
        for (const auto metadata : midi)
            events.push_back ({ metadata.samplePosition, std::vector<juce::uint8> (metadata.data, metadata.data + metadata.numBytes) });

        head.advance (block.numSamples);
        // Hiding the sample time lasts for one block, so it is shown again here.
        head.hasTime = true;
        head.hasPpq = false;

        // The beat stands still while the transport is stopped. Adding block by block keeps the
        // quarters already played when the tempo changes: 512 samples at 120 bpm and 44.1 kHz add
        // about 0.023.
        if (block.playing)
            quarters += block.numSamples / quarterSamples (block.bpm);
    }

    return output;
}

// Text that is no number makes atoi return 0, which jmax lifts to 1, so the test always has a
// scenario to compare.
int scenarioCount()
{
    // CI runs the fixed set; more by hand: TONEWISP_DIFFERENTIAL_SCENARIOS=100000.
    if (const auto* text = std::getenv ("TONEWISP_DIFFERENTIAL_SCENARIOS"))
        return juce::jmax (1, std::atoi (text));

    return 2000;
}

TEST (KWRendererDifferential, EventWalkProducesExactlyTheSampleWalksMidi)
{
    const auto count = scenarioCount();
    // Counts scenarios whose reference output holds at least one event. Of the default 2000, more
    // than 1500 have to.
    int withOutput = 0;

    for (int i = 0; i < count; ++i)
    {
        // Scenario i has the same seed whatever the count is, so a longer run repeats the fixed
        // set and then goes on.
        const auto scenario = makeScenario (1000 + i);
        const auto expected = run (scenario, true);
        const auto actual = run (scenario, false);

        ASSERT_EQ (expected.size(), actual.size());

        // Stops at the first block that differs, because later ones start from a state that may
        // already have parted.
        for (size_t b = 0; b < expected.size(); ++b)
            ASSERT_EQ (actual[b], expected[b]) << "scenario seed " << scenario.seed << ", block " << b;

        for (const auto& block : expected)
            if (! block.empty())
            {
                ++withOutput;
                break;
            }
    }

    // The scenarios must exercise the renderer, not compare silence.
    EXPECT_GT (withOutput, count * 3 / 4);
}

} // namespace KWRendererDifferentialTests
