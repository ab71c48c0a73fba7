#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include "helpers/ScopedTempHome.h"

int main (int argc, char** argv)
{
    // Scenarios save presets: they go to a fresh HOME, never to the user's own files.
    ScopedTempHome home;

    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
