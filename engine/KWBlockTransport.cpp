#include "engine/KWBlockTransport.h"

#include <cmath>

int KWBlockTransport::nextClockStep (int t, int limit, double stepLength) const noexcept
{
    const auto current = std::floor (clockCoordinate (t, stepLength));
    const auto changedAt = [&] (int s)
    { return std::floor (clockCoordinate (s, stepLength)) != current; };

    // The estimate from the next whole step, then moved onto the exact first sample of it.
    const auto estimate = std::ceil ((current + 1.0) * stepLength - (double) samplePosition - positionFraction);
    auto s = estimate >= (double) limit ? limit : juce::jmax (t + 1, (int) estimate);

    while (s > t + 1 && changedAt (s - 1))
        --s;

    while (s < limit && ! changedAt (s))
        ++s;

    return s;
}
