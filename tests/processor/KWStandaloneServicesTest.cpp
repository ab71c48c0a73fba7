/*
 * Checks with two tables how the code recognises that it runs as the standalone program and which
 * tempos its transport accepts.
 */
#include <gtest/gtest.h>

#include "processor/KWStandaloneServices.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>

namespace KWStandaloneServicesTests
{
TEST (KWStandaloneServices, TheStandaloneProgramIsTheOneWhoseClientIsTheStandaloneWrapper)
{
    // This is a global of JUCE, shared by the whole test process, so it is put back at the end.
    // The loop uses EXPECT, which carries on after a failure, so that the restoring line is still
    // reached.
    const auto previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    const struct
    {
        juce::AudioProcessor::WrapperType type;
        bool standalone;
    } cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, true },
        { juce::AudioProcessor::wrapperType_VST3, false },
        { juce::AudioProcessor::wrapperType_Undefined, false },
    };

    for (const auto& c : cases)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = c.type;
        EXPECT_EQ (KWStandaloneServices::isStandaloneProgram(), c.standalone) << (int) c.type;
    }

    juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
}

// Both ends belong to the range: 20 and 999 pass, 19.999 and 999.001 do not. NaN needs its own row
// because it compares false with every number, so a test for "below 20 or above 999" would let it
// through.
TEST (KWStandaloneServices, TheTransportTakesFiniteTemposFromTwentyToNineNineNine)
{
    const struct
    {
        double bpm;
        bool acceptable;
    } cases[] = {
        { 20.0, true },
        { 90.0, true },
        { 999.0, true },
        { 19.999, false },
        { 999.001, false },
        { 0.0, false },
        { -120.0, false },
        { std::numeric_limits<double>::quiet_NaN(), false },
        { std::numeric_limits<double>::infinity(), false },
        { -std::numeric_limits<double>::infinity(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KWStandaloneServices::isAcceptableTempo (c.bpm), c.acceptable) << c.bpm;
}
} // namespace KWStandaloneServicesTests
