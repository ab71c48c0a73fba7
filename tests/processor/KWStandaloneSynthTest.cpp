/*
 * Checks the preview synthesiser by rendering short blocks and judging levels and voice counts.
 * Note-ons start voices that rise to half amplitude, scaled by one over the root of the number of
 * voices, and a separate gain fades the whole synthesiser when it is switched on or off. The last
 * test goes through the full processor with the program type set to standalone, and checks that
 * the MIDI it produces is heard and still reaches the host.
 */
#include <gtest/gtest.h>

#include "helpers/KWRendererTestAccess.h"
#include "helpers/TestPlayHead.h"
#include "processor/KWProcessor.h"
#include "processor/KWStandaloneSynth.h"

#include <cmath>

namespace KWStandaloneSynthTests
{
constexpr double sampleRate = 44100.0;
// 10 ms at this rate. Note 69 is 440 Hz, so a block holds more than four of its periods and the
// block's peak shows the level.
constexpr int blockSize = 441;

/** Drives the synthesiser block by block, as the renderer does, and keeps channel 0. */
struct SynthDriver
{
    KWStandaloneSynth synth;
    juce::AudioBuffer<float> buffer { 2, blockSize };

    // The rate has to be known before the first render, as the length of the fades depends on it.
    SynthDriver() { synth.setCurrentPlaybackSampleRate (sampleRate); }

    /** Renders the samples with the MIDI at the start of the first block; returns the peak of
        the last block.
    */
    float run (int numSamples, const juce::MidiBuffer& midi = {}, bool enabled = true)
    {
        float peak = 0.0f;
        bool first = true;

        // Renders whole blocks, so a count that is no multiple of 441 is rounded up: 4410 gives
        // ten blocks, 500 would give two.
        for (int done = 0; done < numSamples; done += blockSize)
        {
            // A switched-off synthesiser leaves the buffer as it is, so old samples would
            // otherwise count in the peak.
            buffer.clear();
            synth.setEnabled (enabled);
            // Later blocks get no MIDI, or the notes would start again every 10 ms.
            synth.render (buffer, first ? midi : juce::MidiBuffer());
            first = false;
            peak = buffer.getMagnitude (0, 0, blockSize);
        }

        return peak;
    }
};

// Places the messages at sample 0, where they keep the order of the list.
juce::MidiBuffer notes (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;

    for (const auto& m : messages)
        midi.addEvent (m, 0);

    return midi;
}

TEST (KWStandaloneSynth, FullVelocityNoteSettlesAtHalfAmplitudeAfterATenthOfASecond)
{
    SynthDriver d;
    const auto rising = d.run (blockSize, notes ({ juce::MidiMessage::noteOn (1, 69, 1.0f) }));
    EXPECT_LT (rising, 0.1f);

    // Fills up the first tenth of a second: 441 samples are done, and 3969 more make 4410. The
    // next block then shows the settled level.
    d.run (4410 - blockSize);
    EXPECT_NEAR (d.run (blockSize), 0.5f, 0.005f);
    EXPECT_EQ (d.synth.getActiveVoiceCount(), 1);
}

TEST (KWStandaloneSynth, TwoNotesEachSettleAtHalfOverRootTwo)
{
    // The same pitch on two channels starts both voices in phase, so the sum shows each level.
    SynthDriver d;
    d.run (4410, notes ({ juce::MidiMessage::noteOn (1, 69, 1.0f), juce::MidiMessage::noteOn (2, 69, 1.0f) }));

    EXPECT_EQ (d.synth.getActiveVoiceCount(), 2);
    // Each voice settles at 0.5 / 1.414, about 0.354, and the two in phase add up to about 0.707.
    EXPECT_NEAR (d.run (blockSize), 2.0f * 0.5f / std::sqrt (2.0f), 0.005f);
    EXPECT_FLOAT_EQ (d.synth.voiceGain(), 1.0f / std::sqrt (2.0f));
}

TEST (KWStandaloneSynth, StopWithoutTailOffIsSilentAtOnceAndWithTailOffFadesThenFreesTheVoice)
{
    SynthDriver d;
    d.run (4410, notes ({ juce::MidiMessage::noteOn (1, 69, 1.0f), juce::MidiMessage::noteOn (1, 72, 1.0f) }));
    ASSERT_EQ (d.synth.getActiveVoiceCount(), 2);

    // Channel 0 stands for all channels, and false asks for no tail, so both voices are free
    // before another sample is rendered.
    d.synth.allNotesOff (0, false);
    EXPECT_EQ (d.synth.getActiveVoiceCount(), 0);
    EXPECT_EQ (d.run (blockSize), 0.0f);

    d.run (4410, notes ({ juce::MidiMessage::noteOn (1, 69, 1.0f) }));
    const auto fading = d.run (blockSize, notes ({ juce::MidiMessage::noteOff (1, 69) }));
    // The fade starts from 0.5 inside this block, so the block's peak is still close to that.
    EXPECT_GT (fading, 0.4f);
    EXPECT_EQ (d.synth.getActiveVoiceCount(), 1) << "a fading voice still counts";

    d.run (4410);
    EXPECT_EQ (d.synth.getActiveVoiceCount(), 0);
    EXPECT_EQ (d.run (blockSize), 0.0f);
}

TEST (KWStandaloneSynth, SwitchedOffFadesToSilenceWithinAHundredSamples)
{
    SynthDriver d;
    d.run (4410, notes ({ juce::MidiMessage::noteOn (1, 69, 1.0f) }));

    // Renders by hand instead of through run(), because the fade ends within one block and has to
    // be looked at in two parts.
    d.buffer.clear();
    d.synth.setEnabled (false);
    d.synth.render (d.buffer, {});
    EXPECT_GT (d.buffer.getMagnitude (0, 0, 50), 0.1f);
    EXPECT_EQ (d.buffer.getMagnitude (0, 100, blockSize - 100), 0.0f);
    // Exactly zero: the gain has arrived, not just come close.
    EXPECT_EQ (d.synth.getGain(), 0.0f);
}

TEST (KWStandaloneSynth, NotesSoundingWhenSwitchedOffDoNotReturnWhenSwitchedOn)
{
    SynthDriver d;
    d.run (4410, notes ({ juce::MidiMessage::noteOn (1, 69, 1.0f) }));

    // The voices are ended while the gain is down, so nothing is left to fade back in when run()
    // switches the synthesiser on again.
    d.run (2 * blockSize, {}, false);
    EXPECT_EQ (d.synth.getActiveVoiceCount(), 0);

    d.run (4410);
    EXPECT_EQ (d.run (blockSize), 0.0f);
}

TEST (KWStandaloneSynth, NotesPlayedWhileSwitchedOffAreNotHeardAfterwards)
{
    SynthDriver d;
    d.run (2 * blockSize, {}, false);

    juce::AudioBuffer<float> untouched (2, blockSize);
    untouched.clear();
    // A known level in channel 0 shows that render neither clears the buffer nor adds to it once
    // faded out, even when a note-on arrives.
    juce::FloatVectorOperations::fill (untouched.getWritePointer (0), 0.25f, blockSize);
    d.synth.setEnabled (false);
    d.synth.render (untouched, notes ({ juce::MidiMessage::noteOn (1, 69, 1.0f) }));
    EXPECT_EQ (untouched.getSample (0, 10), 0.25f) << "a faded-out synthesiser leaves the buffer alone";

    d.run (4410);
    EXPECT_EQ (d.synth.getActiveVoiceCount(), 0);
    EXPECT_EQ (d.run (blockSize), 0.0f);
}

TEST (KWStandaloneSynth, SampleRateZeroIsTakenAsOneSoTheLevelFollowsAtOnce)
{
    SynthDriver d;
    // Replaces the rate the driver set. Taken literally, zero would make the time steps infinite,
    // hence the check for finite samples below.
    d.synth.setCurrentPlaybackSampleRate (0.0);

    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear();
    d.synth.render (buffer, notes ({ juce::MidiMessage::noteOn (1, 60, 1.0f) }));

    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));

    EXPECT_GT (buffer.getMagnitude (0, 0, 64), 0.0f);
    // One full-velocity voice reaches 0.5, and the rest is tolerance.
    EXPECT_LE (buffer.getMagnitude (0, 0, 64), 0.51f);
}

TEST (KWStandaloneSynth, VoiceCountNeverGoesBelowZero)
{
    KWStandaloneSynth synth;
    // Ends a voice when none is active. The count must stay at 0, and the gain must be 1 instead
    // of one over the root of zero.
    synth.voiceEnded();
    EXPECT_EQ (synth.getActiveVoiceCount(), 0);
    EXPECT_EQ (synth.voiceGain(), 1.0f);
}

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

using KWWriteFlags::notifyOnly;

TEST (KWProcessorPreview, StandaloneProgramPlaysTheProducedMidiThroughThePreviewSynth)
{
    // Sets the program type for as long as the test runs. It is declared before the processor, so
    // the type is in place when the processor is built, and its destructor also runs when an
    // ASSERT leaves the test early.
    struct WrapperType
    {
        WrapperType() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone; }
        ~WrapperType() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined; }
    } standalone;

    KWProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (44100.0, 512);
    processor.manager.sequencer.enabled.setValue (true, notifyOnly);

    auto& renderer = processor.manager.renderer;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // Nothing has been scheduled yet, so the synthesiser has no note to play.
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);

    KWRendererTestAccess inside (renderer);
    // Puts a chord straight into the renderer's scheduler, so the notes do not depend on a
    // position in the pattern. This follows the first block, which is the one that takes over the
    // initial patterns.
    inside.userScheduler = KWNoteScheduler::fromChord (timedTriad (60), 1, 44100, inside.noteLengths);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (midi.getNumEvents(), 3) << "the host still gets the MIDI the synth plays";
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.0f);
    // The preview is mono, written alike to both output channels.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;

    // The play head was declared after the processor and is destroyed before it, so the processor
    // must let go of the pointer.
    processor.setPlayHead (nullptr);
}

} // namespace KWStandaloneSynthTests
