/*
 * Checks how pitch sets are ranked against a profile of twelve pitch levels, with no audio
 * involved. Masks rebuilt here from the scale table, with bit p standing for pitch class p, give
 * the expected values for the ranking's mask map. The tests feed such masks back as profiles,
 * recompute distances step by step, multiply a profile by a factor and probe the level below which
 * nothing is ranked. Where both sides must do the same arithmetic, floats are compared bit for
 * bit.
 */
#include "engine/KWScaleRanking.h"

#include "core/KWTheoryTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace KWScaleRankingTests
{
using Profile = KWScaleRanking::Profile;

// Pitches wrap at the octave, so a mask tells which pitch classes a scale holds but not which one
// is its root. Row 1 on root 2 gives 2, 4, 6, 7, 9, 11 and 13, and the last lands on bit 1.
int maskOf (int scale, int root)
{
    int mask = 0;
    for (auto pitch : scaleTable[(size_t) scale].pitchMap)
        mask |= 1 << ((root + pitch) % 12);
    return mask;
}

Profile profileOf (int mask, float level = 1.0f)
{
    Profile profile {};
    for (size_t p = 0; p < 12; ++p)
        profile[p] = (mask >> p) & 1 ? level : 0.0f;
    return profile;
}

// Stricter than ==: zeros of opposite sign count as different, while a NaN equals an exact copy of
// itself.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

TEST (ScaleRanking, EveryScaleAndRootSitsOnceUnderItsOwnPitchSet)
{
    const KWScaleRanking ranking;
    std::set<std::pair<int, int>> seen;

    for (const auto& [mask, pairs] : ranking.getScaleMasks())
    {
        for (const auto& pair : pairs)
        {
            EXPECT_EQ (maskOf (pair.scale, pair.root), mask) << pair.scale << " " << pair.root;
            EXPECT_EQ (pair.distance, 0.0f);
            EXPECT_TRUE (seen.emplace (pair.scale, pair.root).second);
        }

        // Scale-major, root-minor within a pitch set.
        for (size_t i = 1; i < pairs.size(); ++i)
            EXPECT_TRUE (pairs[i - 1].scale < pairs[i].scale || (pairs[i - 1].scale == pairs[i].scale && pairs[i - 1].root < pairs[i].root));
    }

    // Row 0 is left out of the map, hence the minus one. Duplicates were refused above, so this
    // count shows that no other pair is missing.
    EXPECT_EQ (seen.size(), (size_t) (numScales - 1) * 12);
    EXPECT_EQ (seen.count ({ 0, 0 }), 0u);
}

TEST (ScaleRanking, AScalesOwnPitchSetRanksFirstAtDistanceZero)
{
    const KWScaleRanking ranking;
    const struct
    {
        const char* name;
        int scale, root;
    } cases[] = { { "D major", 1, 2 }, { "A harmonic minor", 3, 9 }, { "F sharp melodic minor", 4, 6 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto results = ranking.rank (profileOf (maskOf (c.scale, c.root)));
        ASSERT_FALSE (results.empty());

        // Scales that share the pitch set tie at zero, so the whole group has to lead, in the
        // order the map holds it.
        const auto& pairs = ranking.getScaleMasks().at (maskOf (c.scale, c.root));
        ASSERT_GE (results.size(), pairs.size());

        for (size_t i = 0; i < pairs.size(); ++i)
        {
            EXPECT_EQ (results[i].scale, pairs[i].scale);
            EXPECT_EQ (results[i].root, pairs[i].root);
            EXPECT_EQ (results[i].distance, 0.0f);
        }

        EXPECT_GT (results[pairs.size()].distance, 0.0f);

        for (size_t i = 1; i < results.size(); ++i)
            EXPECT_LE (results[i - 1].distance, results[i].distance);
    }
}

TEST (ScaleRanking, ADistanceIsTheMasksFitTimesItsLightestScalesWeight)
{
    const KWScaleRanking ranking;
    // The peak of 9 sits on pitch class 0, so dividing by 9 brings the values into the 0 to 1
    // range in which distances are taken.
    Profile profile { 9.0f, 0.5f, 4.0f, 0.25f, 8.0f, 3.0f, 0.0f, 7.0f, 1.0f, 2.0f, 0.0f, 6.0f };
    const auto results = ranking.rank (profile);
    ASSERT_FALSE (results.empty());

    Profile normalised;
    for (size_t p = 0; p < 12; ++p)
        normalised[p] = profile[p] / 9.0f;

    for (const auto& r : results)
    {
        const auto mask = maskOf (r.scale, r.root);
        // Starts far above the weight of a ranked row, so the first pair of the set replaces it.
        auto weight = 1000.0f;
        for (const auto& pair : ranking.getScaleMasks().at (mask))
            weight = std::min (weight, KWScaleRanking::scaleSizeWeight (pair.scale));

        // C major's pitch set counts with the major scale's weight, not its modes'.
        if (mask == maskOf (1, 0))
        {
            EXPECT_EQ (weight, 1.0f);
        }

        EXPECT_TRUE (sameBits (r.distance, KWScaleRanking::profileDistance (profileOf (mask), normalised) * weight)) << r.scale << " " << r.root;
    }
}

TEST (ScaleRanking, LevelByPowersOfTwoChangesNothing)
{
    const KWScaleRanking ranking;
    const Profile profile { 3.0f, 0.0f, 2.5f, 0.0f, 2.0f, 1.5f, 0.0f, 2.75f, 0.0f, 1.25f, 0.0f, 1.0f };
    const auto reference = ranking.rank (profile);
    ASSERT_FALSE (reference.empty());

    // A power of two changes only the exponent, so dividing by the strongest value gives the very
    // same bits. A factor such as 3 could round differently.
    for (const auto factor : { 2.0f, 1024.0f, 0x1p60f })
    {
        SCOPED_TRACE (factor);
        Profile scaled;
        for (size_t p = 0; p < 12; ++p)
            scaled[p] = profile[p] * factor;

        const auto results = ranking.rank (scaled);
        ASSERT_EQ (results.size(), reference.size());
        for (size_t i = 0; i < results.size(); ++i)
            EXPECT_TRUE (results[i].scale == reference[i].scale && results[i].root == reference[i].root && sameBits (results[i].distance, reference[i].distance)) << i;
    }
}

TEST (ScaleRanking, AProfileBelowOneOrNotANumberRanksNothing)
{
    const KWScaleRanking ranking;
    const struct
    {
        const char* name;
        float strongest;
        bool ranks;
    } cases[] = {
        { "just below one", std::nextafter (1.0f, 0.0f), false },
        { "one", 1.0f, true },
        { "zero", 0.0f, false },
        { "not a number", std::numeric_limits<float>::quiet_NaN(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Profile profile {};
        profile[0] = c.strongest;
        // Half the strongest value stays below it, so slot 0 decides the case. Beside a NaN the
        // slot is zero, which leaves the NaN as the only unusual value.
        profile[7] = std::isnan (c.strongest) ? 0.0f : c.strongest / 2.0f;
        EXPECT_EQ (! ranking.rank (profile).empty(), c.ranks);
    }
}
} // namespace KWScaleRankingTests
