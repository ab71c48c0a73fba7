#include "processor/KWStandaloneSynth.h"

// JUCE's polynomial constants do not fit a float exactly; clang says so where sin<float> is made.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wimplicit-const-int-float-conversion")
#include <juce_dsp/juce_dsp.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cmath>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float levelRampSeconds = 0.1f;
constexpr int gainRampSamples = 100;
constexpr float silenceThreshold = 0.01f;

/** The one sound; it plays every note on every channel. */
class KWSynthSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

/** A sine voice whose level ramps to half the note's velocity, scaled by the owner's voice gain. */
class KWSynthVoice : public juce::SynthesiserVoice
{
public:
    explicit KWSynthVoice (KWStandaloneSynth& owner)
        : synth (owner)
    {
        level.setCurrentAndTargetValue (0.0f);
    }

    bool canPlaySound (juce::SynthesiserSound*) override { return true; }

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int) override
    {
        velocityLevel = velocity * 0.5f;
        const auto frequency = (float) (440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0));
        phaseIncrement = frequency * twoPi * inverseSampleRate;
        level.setTargetValue (velocityLevel);
        synth.voiceStarted();
        phase = 0.0f;
        tailOff = false;
    }

    void stopNote (float, bool allowTailOff) override
    {
        level.setTargetValue (0.0f);

        if (! allowTailOff)
        {
            synth.voiceEnded();
            clearCurrentNote();
        }

        tailOff = allowTailOff;
    }

    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    using juce::SynthesiserVoice::renderNextBlock;

    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override
    {
        if (getCurrentlyPlayingSound() == nullptr)
            return;

        if (! tailOff)
            level.setTargetValue (velocityLevel * synth.voiceGain());

        auto* data = output.getWritePointer (0, startSample);

        for (int i = 0; i < numSamples; ++i)
        {
            if (tailOff && ! level.isSmoothing())
            {
                synth.voiceEnded();
                clearCurrentNote();
                tailOff = false;
                break;
            }

            const auto currentLevel = level.getNextValue();
            const auto x = phase >= pi ? phase - twoPi : phase;
            data[i] += juce::dsp::FastMathApproximations::sin (x) * currentLevel;

            phase += phaseIncrement;

            // fmod rather than one subtraction: at very low sample rates one step can pass 2 pi
            // several times, and the sine approximation holds only within -pi..pi.
            if (phase > twoPi)
                phase = std::fmod (phase, twoPi);
        }
    }

    void setCurrentPlaybackSampleRate (double newRate) override
    {
        const auto rate = juce::jmax (1.0, newRate);
        juce::SynthesiserVoice::setCurrentPlaybackSampleRate (rate);

        level.reset ((int) std::floor (rate * (double) levelRampSeconds));
        inverseSampleRate = (float) (1.0 / rate);
    }

private:
    KWStandaloneSynth& synth;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> level;
    float velocityLevel = 0.0f;
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    float inverseSampleRate = 1.0f;
    bool tailOff = false;
};
} // namespace

KWStandaloneSynth::KWStandaloneSynth()
{
    for (int i = 0; i < numVoices; ++i)
        addVoice (new KWSynthVoice (*this));

    addSound (new KWSynthSound());

    gain.reset (gainRampSamples);
    gain.setCurrentAndTargetValue (1.0f);
}

KWStandaloneSynth::~KWStandaloneSynth() = default;

void KWStandaloneSynth::setEnabled (bool shouldBeEnabled)
{
    const auto target = shouldBeEnabled ? 1.0f : 0.0f;

    if (gain.getTargetValue() != target)
        gain.setTargetValue (target);
}

void KWStandaloneSynth::render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    if (gain.getCurrentValue() < silenceThreshold && ! gain.isSmoothing())
    {
        // The notes that sounded when the switch went off end with the fade, once; otherwise
        // they would come back, unchanged, when it is switched on again.
        if (! faded)
        {
            allNotesOff (0, false);
            faded = true;
        }

        return;
    }

    faded = false;
    renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
    gain.applyGain (buffer, buffer.getNumSamples());
}

void KWStandaloneSynth::setCurrentPlaybackSampleRate (double newRate)
{
    juce::Synthesiser::setCurrentPlaybackSampleRate (juce::jmax (1.0, newRate));
}

void KWStandaloneSynth::voiceStarted() noexcept
{
    ++activeVoiceCount;
}

void KWStandaloneSynth::voiceEnded() noexcept
{
    if (activeVoiceCount > 0)
        --activeVoiceCount;
}

float KWStandaloneSynth::voiceGain() const noexcept
{
    return 1.0f / std::sqrt ((float) juce::jmax (1, activeVoiceCount));
}
