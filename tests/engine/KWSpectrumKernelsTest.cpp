#include "engine/KWSpectrumKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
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
} // namespace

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
        form.magnitudes (magnitudes.data(), a.data(), count / 2);

        EXPECT_EQ (std::memcmp (products.data(), expectedProducts.data(), count * sizeof (float)), 0);

        for (size_t j = 0; j < count / 2; ++j)
            ASSERT_EQ (std::memcmp (&magnitudes[j], &expectedMagnitudes[j], sizeof (float)), 0)
                << j << ": " << a[2 * j] << ", " << a[2 * j + 1] << " gave " << magnitudes[j] << " not " << expectedMagnitudes[j];
    }
}
