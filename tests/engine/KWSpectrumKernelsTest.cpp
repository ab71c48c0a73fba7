#include "engine/KWSpectrumKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace KWSpectrumKernelsTests
{
/** Values of every size a spectrum or a window holds, zeros, subnormals and huge ones among them. */
std::vector<float> awkwardValues (size_t count, unsigned int seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> mantissa (-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent (-140, 60);
    std::vector<float> values (count);

    for (size_t i = 0; i < count; ++i)
        values[i] = std::ldexp (mantissa (random), exponent (random));

    values[0] = 0.0f;
    values[1] = -0.0f;
    values[2] = std::numeric_limits<float>::denorm_min();
    values[3] = std::numeric_limits<float>::max();
    values[4] = 1.0f;
    values[5] = 3.0f;
    return values;
}

TEST (SpectrumKernels, EveryFormGivesThePortableBits)
{
    constexpr size_t count = 16384;
    const auto a = awkwardValues (count, 1);
    const auto b = awkwardValues (count, 2);
    const auto forms = KWSpectrumKernels::available();
    ASSERT_EQ (forms.front().unit, KWSpectrumKernels::Unit::portable);
    EXPECT_EQ (KWSpectrumKernels::best().unit, forms.back().unit);

    std::vector<float> products (count), magnitudes (count / 2);

    // The reference is written out here: products of floats, magnitudes as std::hypot of floats.
    std::vector<float> expectedProducts (count), expectedMagnitudes (count / 2);
    for (size_t i = 0; i < count; ++i)
        expectedProducts[i] = a[i] * b[i];
    for (size_t j = 0; j < count / 2; ++j)
        expectedMagnitudes[j] = std::hypot (a[2 * j], a[2 * j + 1]);

    for (const auto& form : forms)
    {
        SCOPED_TRACE ((int) form.unit);
        form.multiply (products.data(), a.data(), b.data(), count);
        float sums[4];
        form.magnitudes (magnitudes.data(), sums, a.data(), count / 2, count / 2 - 8);

        EXPECT_EQ (std::memcmp (products.data(), expectedProducts.data(), count * sizeof (float)), 0);

        for (size_t j = 0; j < count / 2; ++j)
            ASSERT_EQ (std::memcmp (&magnitudes[j], &expectedMagnitudes[j], sizeof (float)), 0)
                << j << ": " << a[2 * j] << ", " << a[2 * j + 1] << " gave " << magnitudes[j] << " not " << expectedMagnitudes[j];
    }
}

TEST (SpectrumKernels, EveryFormSumsTheMagnitudesInFourPartsToTheBit)
{
    // Magnitudes from a few hundredths to some hundreds, so that every addition rounds, and sum
    // lengths that end at each of the kernels' block boundaries.
    constexpr size_t count = 1032;
    std::mt19937 random (4);
    std::uniform_real_distribution<float> part (-300.0f, 300.0f);
    std::vector<float> spectrum (2 * count);
    for (auto& v : spectrum)
        v = part (random) * (float) std::pow (10.0, (double) (random() % 5) - 2.0);

    std::vector<float> magnitudes (count);

    for (const size_t sumCount : { (size_t) 8, (size_t) 16, (size_t) 1016, (size_t) 1024 })
    {
        for (const auto& form : KWSpectrumKernels::available())
        {
            SCOPED_TRACE (testing::Message() << "unit " << (int) form.unit << ", " << sumCount << " bins");
            float sums[4] = { -1.0f, -1.0f, -1.0f, -1.0f };
            form.magnitudes (magnitudes.data(), sums, spectrum.data(), count, sumCount);

            // Written out as the recognizer summed them before: bin 1 + i, 5 + i, ... in order.
            float expected[4] = {};
            for (size_t k = 1; k <= sumCount; k += 4)
                for (size_t i = 0; i < 4; ++i)
                    expected[i] += std::hypot (spectrum[2 * (k + i)], spectrum[2 * (k + i) + 1]);

            EXPECT_EQ (std::memcmp (sums, expected, sizeof (sums)), 0)
                << sums[0] << " " << sums[1] << " " << sums[2] << " " << sums[3] << " not "
                << expected[0] << " " << expected[1] << " " << expected[2] << " " << expected[3];
        }
    }
}

TEST (SpectrumKernels, EveryFormFindsThePortableCandidates)
{
    // Magnitudes with plateaus, equal neighbours and values at the mean, where a sign or a
    // comparison could go either way.
    constexpr size_t count = 1024;
    std::mt19937 random (3);
    std::uniform_int_distribution<int> level (0, 6);
    std::vector<float> m (count + 16);
    for (auto& v : m)
        v = (float) level (random) * 0.5f;

    const auto mean = 1.5f;
    std::vector<std::uint64_t> expected (count / 64, 0);
    for (size_t k = 0; k < count; ++k)
        if ((m[k + 1] - m[k]) * (m[k + 2] - m[k + 1]) < 0.0f && m[k] > mean)
            expected[k / 64] |= std::uint64_t { 1 } << (k % 64);

    for (const auto& form : KWSpectrumKernels::available())
    {
        SCOPED_TRACE ((int) form.unit);
        std::vector<std::uint64_t> bits (count / 64, 0);
        form.candidates (bits.data(), m.data(), mean, count);
        EXPECT_EQ (bits, expected);
    }
}

} // namespace KWSpectrumKernelsTests
