/*
 * Times a 64-entry chord list's conversion to XML and back; both benchmarks use the same generated
 * pattern.
 */
#include <benchmark/benchmark.h>

#include "core/KWChordAttributes.h"

namespace
{
KWChordList64 fullPattern()
{
    KWChordList64 list (64);
    for (size_t i = 0; i < list.size(); ++i)
    {
        list[i].firstStep = (std::uint8_t) i;
        // Notes cycle through 48 to 71: entry 23 gets 71, entry 24 is back at 48.
        list[i].note = (std::uint8_t) (48 + i % 24);
    }
    return list;
}

// A full pattern as saved in every state and sequencer preset.
void WriteChordList64 (benchmark::State& state)
{
    const auto list = fullPattern();

    for (auto _ : state)
    {
        // Built anew each pass, so its construction and destruction are timed too.
        juce::XmlElement container ("ZadurOzazidState");
        writeChordList (list, container);
        benchmark::DoNotOptimize (container.getNumChildElements());
    }
}

void ReadChordList64 (benchmark::State& state)
{
    juce::XmlElement container ("ZadurOzazidState");
    // Filled once before the loop, so only reading is timed.
    writeChordList (fullPattern(), container);
    KWChordList64 list;

    for (auto _ : state)
    {
        readChordList (list, container);
        benchmark::DoNotOptimize (list.data());
    }
}
} // namespace

BENCHMARK (WriteChordList64);
BENCHMARK (ReadChordList64);
