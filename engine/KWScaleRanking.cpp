/*
 * Turns a pitch-class profile into a sorted list of scales. The constructor folds pairs with equal
 * pitch sets under one mask, so rank() measures each set once. rank() then lets a map keyed by
 * distance do the sorting and expands each mask back into its pairs through scaleMasks.
 */
#include "engine/KWScaleRanking.h"

#include "core/KWTheoryTables.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

KWScaleRanking::KWScaleRanking()
{
    for (int scale = 1; scale < numScales; ++scale)
    {
        for (int root = 0; root < 12; ++root)
        {
            int mask = 0;

            // The modulo folds a pitch above the octave back: root 9 with pitch 4 sets bit 1.
            for (auto pitch : scaleTable[(size_t) scale].pitchMap)
                mask |= 1 << ((root + pitch) % 12);

            scaleMasks[mask].push_back ({ scale, root, 0.0f });
        }
    }
}

std::vector<KWScaleRanking::Result> KWScaleRanking::rank (const Profile& profile) const
{
    const auto strongest = *std::max_element (profile.begin(), profile.end());

    // Negated so that a NaN maximum also ends here; `strongest < 1.0f` would let it through.
    if (! (strongest >= 1.0f))
        return {};

    Profile normalised;

    for (size_t p = 0; p < 12; ++p)
        normalised[p] = profile[p] / strongest;

    // Distance to mask; a mask at a distance already taken is left out with all its pairs.
    std::map<float, int> byDistance;

    for (const auto& [mask, pairs] : scaleMasks)
    {
        Profile maskProfile;

        for (size_t p = 0; p < 12; ++p)
            maskProfile[p] = (mask & (1 << p)) != 0 ? 1.0f : 0.0f;

        // Row 0 has no pairs, so its 1000 is just a starting value that the first pair undercuts.
        auto weight = scaleSizeWeight (0);

        for (const auto& pair : pairs)
            weight = std::min (weight, scaleSizeWeight (pair.scale));

        byDistance.emplace (profileDistance (maskProfile, normalised) * weight, mask);
    }

    std::vector<Result> ranking;

    for (const auto& [distance, mask] : byDistance)
        for (const auto& pair : scaleMasks.at (mask))
            ranking.push_back ({ pair.scale, pair.root, distance });

    return ranking;
}

float KWScaleRanking::scaleSizeWeight (int scaleRow) noexcept
{
    if (scaleRow <= 0)
        return 1000.0f;
    if (scaleRow <= 2)
        return 1.0f;
    if (scaleRow <= 4)
        return 1.5f;
    if (scaleRow <= 8)
        return 2.0f;
    if (scaleRow <= 14)
        return 2.5f;
    return 3.0f;
}

float KWScaleRanking::profileDistance (const Profile& maskProfile, const Profile& profile) noexcept
{
    float sum = 0.0f;
    int notes = 0;

    for (size_t p = 0; p < 12; ++p)
    {
        sum += std::abs (profile[p] - maskProfile[p]);

        if (maskProfile[p] > 0.1f)
            ++notes;
    }

    if (notes == 0)
        return std::numeric_limits<float>::infinity();

    // At an equal error per note the larger set wins: 2.5 over 5 notes gives 0.1, 3.5 over 7 gives
    // about 0.071.
    return sum / (float) (notes * notes);
}
