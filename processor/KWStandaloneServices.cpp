/*
 * Two checks that need no instance: the tempo check refuses NaN and infinities first, and accepts
 * both limits themselves.
 */
#include "processor/KWStandaloneServices.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

bool KWStandaloneServices::isStandaloneProgram() noexcept
{
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
}

bool KWStandaloneServices::isAcceptableTempo (double bpm) noexcept
{
    return std::isfinite (bpm) && bpm >= minimumBpm && bpm <= maximumBpm;
}
