#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

/** Ranks every (scale, root) pair of the theory tables against a twelve-bin pitch-class profile.

    The pairs are grouped by pitch set (a mask with bit p set for pitch class p): the 41 scales
    other than "Chromatic" on 12 roots give 492 pairs under 213 masks. A mask's distance is the
    sum of the absolute differences between its 0/1 profile and the normalised file profile,
    divided by the square of its number of notes and weighted by the lowest scaleSizeWeight of
    its pairs. Constant after construction; any thread may rank at once.
*/
class KWScaleRanking
{
public:
    /** One ranked (scale, root) pair. */
    struct Result
    {
        std::int32_t scale = 0; ///< row of scaleTable, 1..41
        std::int32_t root = 0; ///< pitch class, 0 (C) .. 11 (B), a row of noteNames
        float distance = 0.0f; ///< distance to the profile; smaller is better
    };

    using Profile = std::array<float, 12>;

    /** Builds the masks of every (scale, root) pair. */
    KWScaleRanking();

    /** Every pair, best first; empty when the profile's strongest bin is below 1 or is not a
        number (nothing usable). Of masks at exactly the same distance only the one with the
        smallest mask value is listed, with all its pairs.
    */
    std::vector<Result> rank (const Profile& profile) const;

    /** Preference weight of a scale by its row of scaleTable: lower wins ties of fit. */
    static float scaleSizeWeight (int scaleRow) noexcept;

    /** Sum of the absolute bin differences divided by the square of the number of notes in the
        mask profile (bins above 0.1); infinity for an empty mask.
    */
    static float profileDistance (const Profile& maskProfile, const Profile& profile) noexcept;

    /** Pitch-class mask to the pairs that have that pitch set, in the order scale-major,
        root-minor; every distance is 0.
    */
    const std::map<int, std::vector<Result>>& getScaleMasks() const noexcept { return scaleMasks; }

private:
    std::map<int, std::vector<Result>> scaleMasks;
};
