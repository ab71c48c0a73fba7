#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/KWProcessor.h"
#include "processor/presets/KWPresetsFile.h"

// libFuzzer's entry points, defined by each target.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

/** What every fuzz target and the corpus generator share. All of it runs on the one thread that
    called initialise(), which is the message thread of the process.
*/
namespace FuzzSupport
{
/** Once per process: HOME at a fresh temporary folder (no real user's files are ever touched),
    then JUCE's message manager on the calling thread.
*/
void initialise();

/** The temporary HOME of the process. */
juce::File home();

/** Prints the reason and aborts, so libFuzzer records the input as a finding. */
[[noreturn]] void fail (const char* what, const juce::String& detail = {});

/** Text from arbitrary bytes as the program makes it of bytes from outside (KWSafeXml): UTF-8
    when they are well-formed UTF-8, otherwise one character per byte.
*/
juce::String textFromBytes (const std::uint8_t* data, std::size_t size);

/** Fills a processor's model with everything a state can hold: both patterns, the pads, the
    sequencer switched on, and non-default settings.
*/
void makeFullModel (KWProcessor& processor);

/** The state of a processor as getStateInformation writes it. */
juce::MemoryBlock stateOf (KWProcessor& processor);

/** A presets file's lists with presets of every kind, taken from the processor's model. */
KWPresetsFile::Contents makeEveryKindOfPreset (KWProcessor& processor);

/** Checks the MIDI a processor produces, block by block: only note-ons (velocity 1..127),
    note-offs and controller 123, data bytes in range, positions within the block, no note struck
    while it sounds; and after an all-notes-off nothing sounds any more.
*/
class MidiChecker
{
public:
    /** Checks one block's output and updates which notes sound. */
    void check (const juce::MidiBuffer& output, int numSamples);

    /** True when no note sounds. */
    bool silent() const noexcept;

    /** Fails unless every note that was struck has been stopped. */
    void expectSilent (const char* when) const;

private:
    std::array<std::array<bool, 128>, 16> sounding {};
};

/** Drives one processor with blocks and checks each block's output. */
class Driver
{
public:
    Driver (KWProcessor& processorToDrive, double sampleRate, int maximumBlockSize);

    /** One block with the given incoming MIDI and play head; the output is checked. */
    void process (juce::MidiBuffer& midi, int numSamples, const juce::AudioPlayHead::PositionInfo& position);

    /** Stops the transport, asks for all notes off and runs blocks: nothing may still sound. */
    void finish();

    KWProcessor& processor;
    MidiChecker checker;

private:
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return position; }
        PositionInfo position;
    };

    PlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::int64 time = 0;
};
} // namespace FuzzSupport
