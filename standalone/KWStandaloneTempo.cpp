#include "standalone/KWStandaloneTempo.h"

#include "standalone/KWStandalonePlayhead.h"

#include <cmath>

namespace KWStandaloneTempo
{
bool isAcceptable (double bpm) noexcept
{
    return std::isfinite (bpm) && bpm >= minimumBpm && bpm <= maximumBpm;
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
