#include "engine/KWPitch.h"

#include <cmath>

namespace KWPitch
{
float noteToFrequency (int note) noexcept
{
    return 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f);
}

int frequencyToNote (float frequency) noexcept
{
    if (! std::isfinite (frequency) || frequency <= 0.0f)
        return -1;

    // Any positive finite float lies within about -1800..1600, so the conversion is defined.
    return (int) std::round (12.0f * std::log (frequency / 440.0f) / std::log (2.0f) + 69.0f);
}
} // namespace KWPitch
