/*
 * Feeds a processor MIDI block by block and collects what comes out, moving its sample count and
 * its play head on together after each block.
 */
#include "helpers/BlockDriver.h"

BlockDriver::BlockDriver (juce::AudioProcessor& processorToDrive, int blockSizeToUse, double sampleRateToUse)
    : processor (processorToDrive), blockSize (blockSizeToUse), sampleRate (sampleRateToUse), buffer (2, blockSizeToUse)
{
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);
}

BlockDriver::~BlockDriver()
{
    // playHead dies with this object, so the processor must not keep pointing to it.
    processor.setPlayHead (nullptr);
}

std::vector<BlockDriver::Event> BlockDriver::process (const juce::MidiBuffer& incoming)
{
    midi = incoming;
    buffer.clear();
    processor.processBlock (buffer, midi);

    std::vector<Event> events;
    for (const auto metadata : midi)
        events.push_back ({ samplesDone + metadata.samplePosition, metadata.getMessage() });

    // Moved on only after the events are stamped: with blocks of 512, an event at 10 in the second
    // block gets 522.
    samplesDone += blockSize;
    playHead.advance (blockSize);
    return events;
}

std::vector<BlockDriver::Event> BlockDriver::run (int numBlocks)
{
    std::vector<Event> events;
    for (int i = 0; i < numBlocks; ++i)
        for (auto& e : process())
            events.push_back (std::move (e));
    return events;
}
