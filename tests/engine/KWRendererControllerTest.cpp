/*
 * Sends MIDI controller messages through the renderer and checks what they change in the
 * sequencer, in the dice and in the MIDI that comes out. Each test builds its own Instance, whose
 * send() puts one controller event at the start of a block, processes that block and returns its
 * output, so the effect can be read straight after the call. The random seed is fixed, which makes
 * the dice repeatable. The last test fills its own buffer instead, because its controller and its
 * key have to share a block.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/KWRandom.h"
#include "helpers/EngineRig.h"
#include "helpers/KWRendererTestAccess.h"
#include "helpers/MessagePump.h"

namespace KWRendererControllerTests
{
using KWWriteFlags::notifyOnly;

// Default mappings: action i on controller 14 + i.
constexpr int infinityOnOffCc = 15;
constexpr int infinityStepsCc = 16;
constexpr int sequencerStepsCc = 17;
constexpr int quantizationCc = 18;
constexpr int octaveTransposeCc = 19;
constexpr int sequencerDiceCc = 23;
// This is controller 42. The pad test stores its chord at index 2 to match, and uses the
// controller just below for a pad that has none.
constexpr int triggerPad3Cc = 14 + 26 + 2;

struct Instance
{
    // The seed is set once the rig and the driver exist, so whatever their construction draws does
    // not shift the numbers a test gets.
    Instance()
        : driver (rig, 256)
    {
        getThreadRandom().setSeed (3);
    }

    std::vector<EngineDriver::Event> send (int controller, int value, int channel = 1)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
        return driver.process (midi);
    }

    KWSequencerModel& sequencer() { return rig.sequencer; }

    EngineRig rig;
    // Declared after the rig it is built on; swapping the two would hand the driver a rig that is
    // not constructed yet.
    EngineDriver driver;
};

struct RangedCase
{
    int controller;
    int value;
    int expected;
};

TEST (KWRendererControllers, RangedActionsScaleAndTruncateTowardZero)
{
    // The octave runs from -2 to 2, so a value v gives v / 127 * 4 - 2 with the fraction dropped.
    // 31 gives -1.02 and so -1, 32 gives -0.99 and so 0, and 126 gives 1.97 and so 1. The two
    // outer octaves are therefore reached at 0 and 127 alone.
    const RangedCase cases[] = {
        { octaveTransposeCc, 0, -2 },
        { octaveTransposeCc, 1, -1 },
        { octaveTransposeCc, 31, -1 },
        { octaveTransposeCc, 32, 0 },
        { octaveTransposeCc, 64, 0 },
        { octaveTransposeCc, 95, 0 },
        { octaveTransposeCc, 96, 1 },
        { octaveTransposeCc, 126, 1 },
        { octaveTransposeCc, 127, 2 },
        { sequencerStepsCc, 0, 1 },
        { sequencerStepsCc, 127, 64 },
        { infinityStepsCc, 0, 1 },
        { infinityStepsCc, 127, 16 },
        { quantizationCc, 127, 11 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.controller) + " at " + juce::String (c.value));
        Instance f;
        f.send (c.controller, c.value);

        const auto& s = f.sequencer();
        const auto actual = c.controller == octaveTransposeCc  ? s.globalOctave.getValue()
                            : c.controller == sequencerStepsCc ? s.steps.getValue()
                            : c.controller == infinityStepsCc  ? s.infinityCycles.getValue()
                                                               : (int) s.noteLength.getValue();
        EXPECT_EQ (actual, c.expected);
    }
}

TEST (KWRendererControllers, ControllerChannelFiltersAndOmniTakesAll)
{
    Instance f;
    f.rig.ccChannel = 3;
    f.send (octaveTransposeCc, 127, 1);
    EXPECT_EQ (f.sequencer().globalOctave.getValue(), 0);

    f.send (octaveTransposeCc, 127, 3);
    EXPECT_EQ (f.sequencer().globalOctave.getValue(), 2);

    // Channel 0 accepts every channel. The value sent is now 0, so that the octave has to move
    // from 2 to -2 for the message to count as received.
    f.rig.ccChannel = 0;
    f.send (octaveTransposeCc, 0, 9);
    EXPECT_EQ (f.sequencer().globalOctave.getValue(), -2);
}

TEST (KWRendererControllers, InfinitySwitchIsOnOnlyAt127)
{
    Instance f;
    f.send (infinityOnOffCc, 127);
    EXPECT_TRUE (f.sequencer().infinityEnabled.getValue());
    // Any value below 127 is an "off", not a message to ignore: 100 has to clear the switch that
    // 127 has just set.
    f.send (infinityOnOffCc, 100);
    EXPECT_FALSE (f.sequencer().infinityEnabled.getValue());
}

TEST (KWRendererControllers, SequencerDiceAtOneStepEndsWithOneChord)
{
    Instance f;
    f.sequencer().rhythmicPreset.setValue (0, notifyOnly);
    // Value 0 sets one step, which leaves the dice room for a single chord at step 0 that is one
    // step long.
    f.send (sequencerStepsCc, 0);
    f.send (sequencerDiceCc, 64);
    EXPECT_TRUE (f.sequencer().zadurOzazid.getValue().empty()) << "the dice fire on 127 only";

    f.send (sequencerDiceCc, 127);
    const auto pattern = f.sequencer().zadurOzazid.getValue();
    ASSERT_EQ (pattern.size(), 1u);
    EXPECT_EQ (pattern[0].firstStep, 0);
    EXPECT_EQ (pattern[0].steps, 1);
    EXPECT_EQ (KWRendererTestAccess (f.rig.renderer).generatedSequence.chords.size(), 1u) << "the renderer took it at once";
}

TEST (KWRendererControllers, TriggerPadPressesOnPressAndReleasesOnAnyValue)
{
    Instance f;
    // With the lock off, the pad sounds in the block of its press instead of waiting for a
    // sixteenth, so send() can return its note.
    f.sequencer().lockPadsToTempo.setValue (false, notifyOnly);

    KWChord pad;
    pad.mode = KWChordMode::time;
    pad.scale = 0;
    pad.chord = 0;
    pad.note = 52;
    pad.inversions[0].enabled = 1;
    f.sequencer().setPadChord (pad, 2);

    const auto pressed = f.send (triggerPad3Cc, 127);
    ASSERT_EQ (pressed.size(), 1u);
    EXPECT_TRUE (pressed[0].message.isNoteOn());
    EXPECT_EQ (pressed[0].message.getNoteNumber(), 52);

    const auto released = f.send (triggerPad3Cc, 0);
    ASSERT_EQ (released.size(), 1u);
    EXPECT_TRUE (released[0].message.isNoteOff());

    EXPECT_TRUE (f.send (triggerPad3Cc - 1, 127).empty()) << "a pad without a chord plays nothing";
}

TEST (KWRendererControllers, GlobalDiceIsHeardInItsOwnBlockAndEveryGroupItDrawsArrives)
{
    constexpr int globalDiceCc = 14;
    Instance f;
    auto& dice = f.rig.dice;
    dice.chordMode.setValue (KWChordMode::time, notifyOnly);
    dice.velocityRange.setValue (juce::Range<int> (20, 40), notifyOnly);
    // Lets work still pending from the two edits finish before the old values are read, so that it
    // is not mistaken for the dice's draw.
    MessagePump::run (60);

    const auto velocitiesBefore = dice.velocities.getValue();
    const auto timingsBefore = dice.timings.getValue();

    // The dice fire, then a key is played later in the same block: no message-thread tick runs
    // between the two.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, globalDiceCc, 127), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    auto events = f.driver.process (midi);
    // Timings can delay a chord's voices past the block of the key, so another 40 blocks of 256
    // samples are collected with it.
    const auto later = f.driver.run (40);
    events.insert (events.end(), later.begin(), later.end());

    // Taken before the message thread runs again: the draw itself must already be in the model,
    // and these copies are what the later write-backs are compared with.
    const auto velocitiesDrawn = dice.velocities.getValue();
    const auto timingsDrawn = dice.timings.getValue();
    EXPECT_NE (velocitiesDrawn, velocitiesBefore);
    EXPECT_NE (timingsDrawn, timingsBefore);

    int noteOns = 0;

    for (const auto& e : events)
    {
        if (! e.message.isNoteOn())
            continue;

        ++noteOns;
        EXPECT_GE (e.message.getVelocity(), 20) << "the drawn velocities, not the old ones";
        EXPECT_LE (e.message.getVelocity(), 40);
    }

    // Without this the velocity checks in the loop would also pass if nothing had sounded.
    EXPECT_GE (noteOns, 3);

    // The mirrors' write-backs arrive one group after another; none undoes another.
    MessagePump::run (200);
    EXPECT_EQ (dice.velocities.getValue(), velocitiesDrawn);
    EXPECT_EQ (dice.timings.getValue(), timingsDrawn);
    EXPECT_EQ (dice.adapter.velocities.getValue(), velocitiesDrawn);
    EXPECT_EQ (dice.adapter.timings.getValue(), timingsDrawn);
}

} // namespace KWRendererControllerTests
