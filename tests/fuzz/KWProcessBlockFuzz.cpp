// processBlock with any incoming MIDI (any bytes at any sample positions) and any play-head
// values (NaN or infinite tempi, negative positions, missing fields), on a default model and on
// one where every sequencer part plays. The produced MIDI must stay valid, and an all-notes-off
// must leave nothing sounding.

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"

namespace
{
// Given to the driver and to prepareToPlay, and also the upper bound of each block's numSamples,
// so no block is larger than announced.
constexpr int maximumBlockSize = 1024;

// NaN and the infinities need their own cases because ConsumeFloatingPoint yields finite values
// only. 6 and 7 both reach the default, so two picks in eight give an ordinary value from 1 to
// 400.
double pickDouble (FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange (0, 7))
    {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        case 3:
            return 0.0;
        case 4:
            return -input.ConsumeFloatingPointInRange (0.0, 1.0e6);
        case 5:
            return input.ConsumeFloatingPoint<double>();
        default:
            return input.ConsumeFloatingPointInRange (1.0, 400.0);
    }
}

// One byte of flags decides which optional fields are present; bit 16 matters only when bit 2 is
// set. For example 34 (2 + 32) gives a playing position with the running sample time and no tempo,
// PPQ or seconds.
juce::AudioPlayHead::PositionInfo pickPosition (FuzzedDataProvider& input, juce::int64& time)
{
    juce::AudioPlayHead::PositionInfo position;
    const auto fields = input.ConsumeIntegral<std::uint8_t>();

    if ((fields & 1) != 0)
        position.setBpm (pickDouble (input));
    if ((fields & 2) != 0)
        position.setTimeInSamples ((fields & 16) != 0 ? input.ConsumeIntegral<juce::int64>() : time);
    if ((fields & 4) != 0)
        position.setPpqPosition (pickDouble (input));
    if ((fields & 8) != 0)
        position.setTimeInSeconds (pickDouble (input));

    position.setIsPlaying ((fields & 32) != 0);
    position.setIsLooping ((fields & 64) != 0);
    return position;
}

void addEvents (FuzzedDataProvider& input, juce::MidiBuffer& midi, int numSamples)
{
    const auto count = input.ConsumeIntegralInRange (0, 12);

    for (int i = 0; i < count && input.remaining_bytes() > 0; ++i)
    {
        // One choice falls inside the block, the other is any int, negative ones included. jmax
        // keeps the range valid for an empty block: with numSamples 0 it is 0 to 0, where 0 to -1
        // would abort in the provider.
        const auto position = input.ConsumeBool() ? input.ConsumeIntegralInRange (0, juce::jmax (0, numSamples - 1))
                                                  : input.ConsumeIntegral<int>();
        std::uint8_t bytes[4] {};

        if (input.ConsumeBool())
        {
            // A well-formed channel message: notes and controllers mostly.
            static constexpr std::uint8_t statuses[] = { 0x80, 0x90, 0x90, 0xb0, 0xb0, 0xe0 };
            // The low four bits hold the channel: 0x90 with 3 gives 0x93, a note-on for channel 4.
            // Statuses listed twice are picked twice as often.
            bytes[0] = (std::uint8_t) (input.PickValueInArray (statuses) | input.ConsumeIntegralInRange (0, 15));
            bytes[1] = input.ConsumeIntegralInRange<std::uint8_t> (0, 127);
            bytes[2] = input.ConsumeIntegralInRange<std::uint8_t> (0, 127);
            midi.addEvent (bytes, 3, position);
        }
        else
        {
            const auto length = input.ConsumeIntegralInRange (1, 4);
            for (int b = 0; b < length; ++b)
                bytes[b] = input.ConsumeIntegral<std::uint8_t>();
            midi.addEvent (bytes, length, position);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input (data, size);

    KWProcessor processor;
    if (input.ConsumeBool())
        FuzzSupport::makeFullModel (processor);

    static constexpr double rates[] = { 44100.0, 48000.0, 96000.0, 22050.0, 8000.0 };
    FuzzSupport::Driver driver (processor, input.PickValueInArray (rates), maximumBlockSize);

    juce::int64 time = 0;
    const auto& padChords = processor.manager.sequencer.padChords;

    // The provider returns default values once its bytes run out, so the loop ends there; 64 caps
    // long inputs.
    for (int block = 0; block < 64 && input.remaining_bytes() > 0; ++block)
    {
        const auto numSamples = input.ConsumeIntegralInRange (0, maximumBlockSize);
        const auto position = pickPosition (input, time);

        juce::MidiBuffer midi;
        addEvents (input, midi, numSamples);

        // Runs before process, so a change is in place when this block renders. Values 5 to 15
        // change nothing, which leaves eleven picks in sixteen as plain blocks.
        switch (input.ConsumeIntegralInRange (0, 15))
        {
            case 0:
                processor.manager.renderer.requestAllNotesOff();
                break;
            case 1:
            {
                const auto pads = padChords.getValue();
                // An empty list would make the range 0 to -1 and leave no element to index.
                if (! pads.empty())
                    processor.manager.renderer.setPadsConfiguration (pads[(std::size_t) input.ConsumeIntegralInRange (0, (int) pads.size() - 1)]);
                break;
            }
            case 2:
                processor.manager.renderer.releasePadChord();
                break;
            case 3:
                processor.manager.sequencer.enabled.setValue (input.ConsumeBool(), 1);
                break;
            case 4:
                processor.prepareToPlay (input.PickValueInArray (rates), maximumBlockSize);
                break;
            default:
                break;
        }

        driver.process (midi, numSamples, position);
        // Advances even when the position reported another time or a stopped transport: blocks of
        // 512 and 256 samples put the next one at 768.
        time += numSamples;
    }

    driver.finish();
    return 0;
}
