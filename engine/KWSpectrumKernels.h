#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** The arithmetic of a recognizer window beside its transform, in the widest vector unit that the
    processor and the system offer. Every form gives the same bits: products, sums, square roots
    and conversions are correctly rounded in any vector width, and the product of two floats is
    exact in double precision, so not even a fused multiply-add could change a magnitude.
    Any thread; the functions touch only their arguments.
*/
namespace KWSpectrumKernels
{
enum class Unit
{
    portable, ///< SSE2 where the compiler targets it, else plain C++
    avx2,
    avx512
};

/** dest[i] = a[i] × b[i] for i < count; count is a multiple of 16. */
using Multiply = void (*) (float* dest, const float* a, const float* b, std::size_t count) noexcept;

/** dest[j] = the magnitude of complex value j of an interleaved spectrum (real, imaginary, ...)
    for j < count: the double-precision square root of the sum of the squares, rounded to float,
    which is what std::hypot of two floats gives. count is a multiple of 8.

    Also sums dest[1..sumCount] in four interleaved float sums, each in ascending order:
    sums[i] = ((0 + dest[1 + i]) + dest[5 + i]) + ... + dest[sumCount − 3 + i]. The sums wait for
    one another's additions; done here, they overlap with the square roots. sumCount is a
    multiple of 8 and at most count − 8.
*/
using Magnitudes = void (*) (float* dest, float* sums, const float* spectrum, std::size_t count, std::size_t sumCount) noexcept;

/** Bit k of bits[k / 64] set when the slope of the magnitudes changes sign at bin k + 1, that is
    (m[k + 1] − m[k]) × (m[k + 2] − m[k + 1]) < 0, and m[k] > mean, for k < count; count is a
    multiple of 64 and m is read up to m[count + 1].
*/
using Candidates = void (*) (std::uint64_t* bits, const float* m, float mean, std::size_t count) noexcept;

struct Kernels
{
    Unit unit;
    Multiply multiply;
    Magnitudes magnitudes;
    Candidates candidates;
};

/** Every form this processor and system can run, the portable one first. */
std::vector<Kernels> available();

/** The widest form of available(), found once. */
const Kernels& best() noexcept;
} // namespace KWSpectrumKernels
