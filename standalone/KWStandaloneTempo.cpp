#include "standalone/KWStandaloneTempo.h"

#include "standalone/KWStandalonePlayhead.h"

namespace KWStandaloneTempo
{
bool isAcceptable (double bpm) noexcept
{
    return KWStandaloneServices::isAcceptableTempo (bpm);
}

bool moveTransport (juce::AudioPlayHead* head, double newBpm)
{
    if (! isAcceptable (newBpm))
        return false;

    if (auto* standalone = dynamic_cast<KWStandalonePlayhead*> (head))
        standalone->setTempo (newBpm);

    return true;
}
} // namespace KWStandaloneTempo
