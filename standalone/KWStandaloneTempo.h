#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/KWStandaloneServices.h"

/** Tempo changes typed or dragged in the interface, as the standalone program's transport takes
    them. The plug-ins' play head is the host's and is left alone.
*/
namespace KWStandaloneTempo
{
constexpr double minimumBpm = KWStandaloneServices::minimumBpm;
constexpr double maximumBpm = KWStandaloneServices::maximumBpm;

/** True for a finite tempo within 20..999 quarter notes per minute. */
bool isAcceptable (double bpm) noexcept;

/** When `head` is the standalone program's play head, gives it the new tempo and moves its sample
    position so that the musical position stays the same (double and 64-bit arithmetic; the block
    reads the tempo only together with its moved position). Any other play head, or none, is left
    alone. A tempo that is not acceptable changes nothing and returns false. Message thread.
*/
bool moveTransport (juce::AudioPlayHead* head, double newBpm);
} // namespace KWStandaloneTempo
