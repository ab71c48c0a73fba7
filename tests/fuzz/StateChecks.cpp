/*
 * Checks a processor by saving its state, rendering a short phrase on it, then loading the saved
 * bytes into a second processor and comparing what that one saves. loadAndCheck fills a processor
 * from raw bytes first and hands it on. A mismatch fails with both states as text.
 */
#include "StateChecks.h"

namespace StateChecks
{
namespace
{
    // Serves the failure message alone; bytes that hold no XML state still give a readable text.
    juce::String stateText (const juce::MemoryBlock& block)
    {
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
            return xml->toString();
        return "(not a state)";
    }

    void renderSomeBlocks (KWProcessor& processor)
    {
        FuzzSupport::Driver driver (processor, 44100.0, 512);

        juce::AudioPlayHead::PositionInfo position;
        position.setBpm (140.0);
        position.setIsPlaying (true);

        for (int block = 0; block < 6; ++block)
        {
            juce::MidiBuffer midi;
            // The note is held from sample 10 to sample 1541 (3 * 512 + 5), across block borders.
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 10);
            if (block == 3)
                midi.addEvent (juce::MidiMessage::noteOff (2, 60), 5);

            position.setTimeInSamples (block * 512);
            // Quarter notes since the start at 140 BPM: block 3 gives 1536 / 44100 * 140 / 60,
            // about 0.081.
            position.setPpqPosition (block * 512 / 44100.0 * 140.0 / 60.0);
            driver.process (midi, 512, position);
        }

        driver.finish();
    }
} // namespace

void expectRendersAndReloads (KWProcessor& processor)
{
    const auto first = FuzzSupport::stateOf (processor);
    renderSomeBlocks (processor);

    KWProcessor reloaded;
    reloaded.setStateInformation (first.getData(), (int) first.getSize());
    const auto second = FuzzSupport::stateOf (reloaded);

    if (first != second)
        FuzzSupport::fail ("a saved state does not reload to the same state",
                           "saved:\n" + stateText (first) + "\nreloaded and saved:\n" + stateText (second));
}

void loadAndCheck (const std::uint8_t* data, std::size_t size)
{
    KWProcessor processor;
    processor.setStateInformation (data, (int) size);
    expectRendersAndReloads (processor);
}
} // namespace StateChecks
