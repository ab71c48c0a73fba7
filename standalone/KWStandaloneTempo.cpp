/*
 * Passes an acceptable tempo on to the standalone play head and reports acceptance, so true also
 * comes back when another play head, or none, was given.
 */
#include "standalone/KWStandaloneTempo.h"

#include "processor/KWStandaloneServices.h"
#include "standalone/KWStandalonePlayhead.h"

namespace KWStandaloneTempo
{
bool moveTransport (juce::AudioPlayHead* head, double newBpm)
{
    if (! KWStandaloneServices::isAcceptableTempo (newBpm))
        return false;

    if (auto* standalone = dynamic_cast<KWStandalonePlayhead*> (head))
        standalone->setTempo (newBpm);

    return true;
}
} // namespace KWStandaloneTempo
