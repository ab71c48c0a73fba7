#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The standalone program's preview synthesiser: 40 sine voices that make the produced MIDI
    audible, with an output gain that fades when the built-in sound is switched on or off.

    Audio thread only, apart from construction and destruction; render never allocates.
*/
class KWStandaloneSynth : public juce::Synthesiser
{
public:
    KWStandaloneSynth();
    ~KWStandaloneSynth() override;

    static constexpr int numVoices = 40;

    /** Ramps the output gain towards 1 (on) or 0 (off) over 100 samples; asking for the current
        target does nothing. Once an off ramp has faded out, every sounding note ends, so nothing
        played before the switch returns when it is turned on again.
    */
    void setEnabled (bool shouldBeEnabled);

    /** Plays the block's MIDI into channel 0 of the buffer, adding to what is there, and applies
        the output gain to the whole buffer. While switched off and faded out the buffer is left
        untouched and the MIDI is not looked at, so no note starts or stops.
    */
    void render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    /** Any rate below 1 Hz (0 before the first prepare, or from a broken device) is taken as
        1 Hz, so the voices' ramps end at once and nothing divides by zero. Stops every note.
    */
    void setCurrentPlaybackSampleRate (double newRate) override;

    /** Voices report here when they start and end a note. */
    void voiceStarted() noexcept;
    void voiceEnded() noexcept;

    /** 1 / sqrt of the sounding voices, so a chord is no louder than a single note. */
    float voiceGain() const noexcept;

    /** Number of sounding and fading voices. */
    int getActiveVoiceCount() const noexcept { return activeVoiceCount; }

    /** The output gain's current value. */
    float getGain() const noexcept { return gain.getCurrentValue(); }

private:
    int activeVoiceCount = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
    bool faded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWStandaloneSynth)
};
