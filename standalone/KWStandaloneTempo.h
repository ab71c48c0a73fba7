#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Tempo changes typed or dragged in the interface, as the standalone program's transport takes
    them. The plug-ins' play head is the host's and is left alone.
*/
namespace KWStandaloneTempo
{
/** When `head` is the standalone program's play head, gives it the new tempo and moves its sample
    position so that the musical position stays the same (double and 64-bit arithmetic; the block
    reads the tempo only together with its moved position). Any other play head, or none, is left
    alone. A tempo that is not acceptable (KWStandaloneServices::isAcceptableTempo) changes nothing and returns false. Message thread.
*/
bool moveTransport (juce::AudioPlayHead* head, double newBpm);
} // namespace KWStandaloneTempo
