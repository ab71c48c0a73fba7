/*
 * Multiplies samples by a window table, turns complex spectrum bins into magnitudes with four
 * partial sums, and marks the bins where the magnitude curve turns. Each job exists in a portable
 * form and, with GCC or Clang on x86, in AVX2 and AVX-512 forms that do the same arithmetic in the
 * same order, so the choice of processor should not change an analysis. The available sets are
 * listed from narrowest to widest, and the last one is picked once per process. An analysis calls
 * multiply before its transform, then magnitudes, whose output and sums feed the candidate search.
 */
#include "engine/KWSpectrumKernels.h"

#include <cmath>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    // Where this stays undefined, the #if tests below read it as 0 and the portable set is the
    // only one built.
    #define TONEWISP_WIDE_VECTOR_KERNELS 1
    #include <immintrin.h>
#endif

namespace KWSpectrumKernels
{
namespace
{
    // The SSE2 path writes whole groups of four, so the count must be a multiple of 4; the wider
    // versions need multiples of 8 and 16. Loads and stores are unaligned ones, so buffer
    // alignment affects speed but not correctness.
    void multiplyPortable (float* dest, const float* a, const float* b, std::size_t count) noexcept
    {
#if defined(__SSE2__)
        for (std::size_t i = 0; i < count; i += 4)
            _mm_storeu_ps (dest + i, _mm_mul_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)));
#else
        for (std::size_t i = 0; i < count; ++i)
            dest[i] = a[i] * b[i];
#endif
    }

    /** The four sums of Magnitudes, in the order the header gives, one addition after the other. */
    void sumInFourParts (float* sums, const float* m, std::size_t sumCount) noexcept
    {
        // Float addition is not associative, so this split fixes the rounding that the vector
        // versions reproduce with one four-lane register. With sumCount 8, part 0 is m[1] + m[5]
        // and part 3 is m[4] + m[8]; bin 0 is left out. The sum count must be a multiple of 4, and
        // m must reach index sumCount.
        float parts[4] = {};

        for (std::size_t k = 1; k <= sumCount; k += 4)
            for (std::size_t i = 0; i < 4; ++i)
                parts[i] += m[k + i];

        for (std::size_t i = 0; i < 4; ++i)
            sums[i] = parts[i];
    }

    // Squares are taken in double, where the product of two floats is exact and cannot overflow;
    // only the addition, the root and the final narrowing round. The SSE2 path handles two bins at
    // a time, so it needs an even count.
    void magnitudesPortable (float* dest, float* sums, const float* spectrum, std::size_t count, std::size_t sumCount) noexcept
    {
#if defined(__SSE2__)
        for (std::size_t j = 0; j < count; j += 2)
        {
            const auto pair = _mm_loadu_ps (spectrum + 2 * j); // re j, im j, re j+1, im j+1
            const auto first = _mm_cvtps_pd (pair);
            const auto second = _mm_cvtps_pd (_mm_movehl_ps (pair, pair));
            const auto a = _mm_mul_pd (first, first);
            const auto b = _mm_mul_pd (second, second);
            // Unpacking puts both real squares in one register and both imaginary squares in the
            // other, so a single addition gives the two bins in order.
            const auto squares = _mm_add_pd (_mm_unpacklo_pd (a, b), _mm_unpackhi_pd (a, b));
            _mm_storel_pi (reinterpret_cast<__m64*> (dest + j), _mm_cvtpd_ps (_mm_sqrt_pd (squares)));
        }
#else
        for (std::size_t j = 0; j < count; ++j)
        {
            const auto re = (double) spectrum[2 * j];
            const auto im = (double) spectrum[2 * j + 1];
            dest[j] = (float) std::sqrt (re * re + im * im);
        }
#endif

        sumInFourParts (sums, dest, sumCount);
    }

    // Bit k of the result is set when the slope changes sign at k + 1 and m[k] is above the mean.
    // Magnitudes 1, 3, 2 with mean 0.5 give 2 * -1 = -2, so the bit of the first is set; a dip
    // such as 3, 1, 2 counts too, while a flat step gives 0 and does not. Reads reach m[count +
    // 1], and count must be a multiple of 64 because only whole words are written.
    void candidatesPortable (std::uint64_t* bits, const float* m, float mean, std::size_t count) noexcept
    {
        for (std::size_t word = 0; word < count / 64; ++word)
        {
            std::uint64_t found = 0;

#if defined(__SSE2__)
            const auto meanVector = _mm_set1_ps (mean);
            const auto zero = _mm_setzero_ps();

            for (std::size_t i = 0; i < 64; i += 4)
            {
                const auto* p = m + word * 64 + i;
                const auto m0 = _mm_loadu_ps (p);
                const auto m1 = _mm_loadu_ps (p + 1);
                const auto m2 = _mm_loadu_ps (p + 2);
                const auto turns = _mm_cmplt_ps (_mm_mul_ps (_mm_sub_ps (m1, m0), _mm_sub_ps (m2, m1)), zero);
                // The mask is widened before the shift, since i goes up to 60 and would not fit a
                // 32-bit int.
                found |= (std::uint64_t) _mm_movemask_ps (_mm_and_ps (turns, _mm_cmpgt_ps (m0, meanVector))) << i;
            }
#else
            for (std::size_t i = 0; i < 64; ++i)
            {
                const auto* p = m + word * 64 + i;

                if ((p[1] - p[0]) * (p[2] - p[1]) < 0.0f && p[0] > mean)
                    found |= (std::uint64_t) 1 << i;
            }
#endif
            bits[word] = found;
        }
    }

#if TONEWISP_WIDE_VECTOR_KERNELS
    // The target attribute lets this one function use AVX2 without building the whole program for
    // it, so it may run only after the processor check in available().
    __attribute__ ((target ("avx2"))) void candidatesAvx2 (std::uint64_t* bits, const float* m, float mean, std::size_t count) noexcept
    {
        const auto meanVector = _mm256_set1_ps (mean);
        const auto zero = _mm256_setzero_ps();

        for (std::size_t word = 0; word < count / 64; ++word)
        {
            std::uint64_t found = 0;

            for (std::size_t i = 0; i < 64; i += 8)
            {
                const auto* p = m + word * 64 + i;
                const auto m0 = _mm256_loadu_ps (p);
                const auto m1 = _mm256_loadu_ps (p + 1);
                const auto m2 = _mm256_loadu_ps (p + 2);
                // The ordered comparison is false for NaN, as in the portable version.
                const auto turns = _mm256_cmp_ps (_mm256_mul_ps (_mm256_sub_ps (m1, m0), _mm256_sub_ps (m2, m1)), zero, _CMP_LT_OQ);
                found |= (std::uint64_t) _mm256_movemask_ps (_mm256_and_ps (turns, _mm256_cmp_ps (m0, meanVector, _CMP_GT_OQ))) << i;
            }

            bits[word] = found;
        }
    }

    __attribute__ ((target ("avx512f"))) void candidatesAvx512 (std::uint64_t* bits, const float* m, float mean, std::size_t count) noexcept
    {
        const auto meanVector = _mm512_set1_ps (mean);
        const auto zero = _mm512_setzero_ps();

        for (std::size_t word = 0; word < count / 64; ++word)
        {
            std::uint64_t found = 0;

            for (std::size_t i = 0; i < 64; i += 16)
            {
                const auto* p = m + word * 64 + i;
                const auto m0 = _mm512_loadu_ps (p);
                const auto m1 = _mm512_loadu_ps (p + 1);
                const auto m2 = _mm512_loadu_ps (p + 2);
                const auto turns = _mm512_cmp_ps_mask (_mm512_mul_ps (_mm512_sub_ps (m1, m0), _mm512_sub_ps (m2, m1)), zero, _CMP_LT_OQ);
                // Comparing under the first mask yields the AND of both conditions directly; a
                // bitwise AND of 512-bit float vectors would need AVX-512DQ, beyond the avx512f
                // checked for.
                const auto above = _mm512_mask_cmp_ps_mask (turns, m0, meanVector, _CMP_GT_OQ);
                found |= (std::uint64_t) above << i;
            }

            bits[word] = found;
        }
    }

    __attribute__ ((target ("avx2"))) void multiplyAvx2 (float* dest, const float* a, const float* b, std::size_t count) noexcept
    {
        for (std::size_t i = 0; i < count; i += 8)
            _mm256_storeu_ps (dest + i, _mm256_mul_ps (_mm256_loadu_ps (a + i), _mm256_loadu_ps (b + i)));
    }

    // Bins are summed as they are produced instead of in a second pass. The count must be a
    // multiple of 4 and greater than sumCount, because the last group of the sum ends at bin
    // sumCount and is added only when the loop reaches j = sumCount.
    __attribute__ ((target ("avx2"))) void magnitudesAvx2 (float* dest, float* sums, const float* spectrum, std::size_t count, std::size_t sumCount) noexcept
    {
        auto parts = _mm_setzero_ps();
        auto previous = _mm_setzero_ps();

        for (std::size_t j = 0; j < count; j += 4)
        {
            const auto four = _mm256_loadu_ps (spectrum + 2 * j); // re j, im j, ... re j+3, im j+3
            const auto a = _mm256_cvtps_pd (_mm256_castps256_ps128 (four));
            const auto b = _mm256_cvtps_pd (_mm256_extractf128_ps (four, 1));
            const auto squares = _mm256_hadd_pd (_mm256_mul_pd (a, a), _mm256_mul_pd (b, b)); // j, j+2, j+1, j+3
            // 0xd8 selects elements 0, 2, 1, 3, which undoes the interleaving that the horizontal
            // add leaves between its two 128-bit halves.
            const auto inOrder = _mm256_permute4x64_pd (squares, 0xd8);
            const auto m = _mm256_cvtpd_ps (_mm256_sqrt_pd (inOrder));
            _mm_storeu_ps (dest + j, m);

            // Bins j − 3 .. j.
            if (j != 0 && j <= sumCount)
                parts = _mm_add_ps (parts, _mm_castsi128_ps (_mm_alignr_epi8 (_mm_castps_si128 (m), _mm_castps_si128 (previous), 4)));

            // The sum groups start at bin 1 but the loads at bin 0, so each group straddles two
            // loads: at j = 4, bins 1 to 3 come from here and bin 4 from the new values.
            previous = m;
        }

        _mm_storeu_ps (sums, parts);
    }

    __attribute__ ((target ("avx512f"))) void multiplyAvx512 (float* dest, const float* a, const float* b, std::size_t count) noexcept
    {
        for (std::size_t i = 0; i < count; i += 16)
            _mm512_storeu_ps (dest + i, _mm512_mul_ps (_mm512_loadu_ps (a + i), _mm512_loadu_ps (b + i)));
    }

    __attribute__ ((target ("avx512f"))) void magnitudesAvx512 (float* dest, float* sums, const float* spectrum, std::size_t count, std::size_t sumCount) noexcept
    {
        auto parts = _mm_setzero_ps();
        auto previousHigh = _mm_setzero_ps();

        // Indexes 0 to 7 pick from the first operand and 8 to 15 from the second, so these gather
        // the real and imaginary squares of eight bins in ascending order.
        const auto realParts = _mm512_setr_epi64 (0, 2, 4, 6, 8, 10, 12, 14);
        const auto imaginaryParts = _mm512_setr_epi64 (1, 3, 5, 7, 9, 11, 13, 15);

        for (std::size_t j = 0; j < count; j += 8)
        {
            const auto eight = _mm512_loadu_ps (spectrum + 2 * j); // re j, im j, ... re j+7, im j+7
            const auto a = _mm512_cvtps_pd (_mm512_castps512_ps256 (eight));
            // The upper half is extracted as four doubles because that form belongs to AVX-512F,
            // while the eight-float extract needs AVX-512DQ.
            const auto b = _mm512_cvtps_pd (_mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (eight), 1)));
            const auto aa = _mm512_mul_pd (a, a);
            const auto bb = _mm512_mul_pd (b, b);
            const auto squares = _mm512_add_pd (_mm512_permutex2var_pd (aa, realParts, bb), _mm512_permutex2var_pd (aa, imaginaryParts, bb));
            const auto m = _mm512_cvtpd_ps (_mm512_sqrt_pd (squares));
            _mm256_storeu_ps (dest + j, m);

            const auto low = _mm256_castps256_ps128 (m);
            const auto high = _mm256_extractf128_ps (m, 1);

            // Bins j − 3 .. j, then j + 1 .. j + 4.
            if (j != 0 && j <= sumCount)
                parts = _mm_add_ps (parts, _mm_castsi128_ps (_mm_alignr_epi8 (_mm_castps_si128 (low), _mm_castps_si128 (previousHigh), 4)));

            // Strictly below, unlike the test above: at j = sumCount the low half still completes
            // the last group, but the high half would add bins past the end of the sum.
            if (j < sumCount)
                parts = _mm_add_ps (parts, _mm_castsi128_ps (_mm_alignr_epi8 (_mm_castps_si128 (high), _mm_castps_si128 (low), 4)));

            previousHigh = high;
        }

        _mm_storeu_ps (sums, parts);
    }
#endif
} // namespace

std::vector<Kernels> available()
{
    // The portable set comes first and wider ones are appended, so the list is never empty and its
    // last entry is the widest usable one; best() relies on that order.
    std::vector<Kernels> kernels { { Unit::portable, multiplyPortable, magnitudesPortable, candidatesPortable } };

#if TONEWISP_WIDE_VECTOR_KERNELS
    // These also ask whether the system saves the wide registers.
    __builtin_cpu_init();

    if (__builtin_cpu_supports ("avx2"))
        kernels.push_back ({ Unit::avx2, multiplyAvx2, magnitudesAvx2, candidatesAvx2 });

    if (__builtin_cpu_supports ("avx512f"))
        kernels.push_back ({ Unit::avx512, multiplyAvx512, magnitudesAvx512, candidatesAvx512 });
#endif

    return kernels;
}

const Kernels& best() noexcept
{
    // Initialised once, even when several threads ask at the same time, and valid for the rest of
    // the process, so callers may keep the reference. Building the list allocates and can throw,
    // which would end the program in a noexcept function; the fallback needs no allocation.
    static const Kernels widest = []
    {
        try
        {
            return available().back();
        }
        catch (...)
        {
            return Kernels { Unit::portable, multiplyPortable, magnitudesPortable, candidatesPortable };
        }
    }();

    return widest;
}
} // namespace KWSpectrumKernels
