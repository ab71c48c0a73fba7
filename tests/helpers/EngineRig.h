#pragma once

#include <array>
#include <atomic>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "core/KWPreparedRhythm.h"
#include "engine/KWEngine.h"
#include "helpers/TestPlayHead.h"

/** The engine of one instance without the processor: KWEngine with the level above it played by
    the test. Controllers map as a fresh instance maps them (action row i on controller 14 + i),
    user rhythms are the test's list, and loading a pad's sequence preset is only recorded.
*/
class EngineRig : public KWEngine
{
public:
    EngineRig();
    ~EngineRig() override;

    int findControllerAction (int channel, int controller) const noexcept override;
    void loadSequencerPresetForPad (int padIndex) override;
    bool getPreparedRhythm (int index, KWPreparedRhythm& out) const noexcept override;

    /** Controller 0..127 → action code, -1 for none. */
    std::array<int, 128> controllerActions {};
    /** 0 = any channel, else the one channel 1..16 controllers are taken from. */
    std::atomic<int> ccChannel { 0 };
    /** The user rhythms, rhythm index 18 on. */
    std::vector<KWPreparedRhythm> userRhythms;
    /** Every pad slot whose sequence preset was asked for, in order. */
    std::vector<int> padPresetsLoaded;
};

/** Drives an engine's renderer with fixed blocks the way the processor does and collects the MIDI
    it produces, each event with its sample position counted from the first driven block.
*/
class EngineDriver
{
public:
    struct Event
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    EngineDriver (KWEngine& engineToDrive, int blockSizeToUse, double sampleRateToUse = 44100.0);

    /** One block with the given incoming MIDI (positions within the block); returns its output. */
    std::vector<Event> process (const juce::MidiBuffer& incoming = {});

    /** Several blocks without incoming MIDI; returns their output. */
    std::vector<Event> run (int numBlocks);

    TestPlayHead playHead;
    KWEngine& engine;
    const int blockSize;
    const double sampleRate;
    juce::int64 samplesDone = 0;

private:
    juce::MidiBuffer midi;
};
