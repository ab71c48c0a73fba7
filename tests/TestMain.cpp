#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "helpers/ScopedTempHome.h"

int main (int argc, char** argv)
{
    // No test may ever see a real user's presets or state files: the whole run gets a fresh HOME
    // before JUCE looks anything up. Tests that need a clean folder of their own open another.
    ScopedTempHome home;

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
