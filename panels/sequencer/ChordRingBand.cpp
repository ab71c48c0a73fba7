/*
 * Draws runs of picture pixels, each blended from a fixed background, a turned ring image and a
 * cover. A run walks the ring in 16.16 fixed-point steps, one step per destination pixel, and
 * takes a bilinear sample wherever a full two-by-two block of ring pixels exists; elsewhere the
 * ring counts as transparent. There is a form that draws pixel by pixel and, where compiler and
 * processor allow, one that draws eight at a time with the same arithmetic. Callers get the forms
 * from available(), or the last of them, chosen once, from best().
 */
#include "panels/sequencer/ChordRingBand.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    // Limited to GCC and Clang on x86, because the wide form relies on their target attribute and
    // their run-time processor check.
    #define TONEWISP_WIDE_RING_BAND 1
    #include <immintrin.h>
#endif

namespace ChordRingBand
{
namespace
{
    /** One picture pixel: the background, the ring sampled between four of its pixels
        (premultiplied, fractions fx and fy out of 256) laid over it, and the cover over both;
        blended as the graphics context blends, with bilinear weights out of 256.
    */
    juce::PixelRGB ringUnderCover (juce::uint32 q00, juce::uint32 q10, juce::uint32 q01, juce::uint32 q11, juce::uint32 fx, juce::uint32 fy, juce::PixelARGB background, juce::PixelARGB covering) noexcept
    {
        // Rounded, and adding up to exactly 256 so that no sum overflows sixteen bits.
        const auto w10 = (fx * (256 - fy) + 128) >> 8;
        const auto w01 = ((256 - fx) * fy + 128) >> 8;
        // Rounding up can push the three products past 256. With fx = 255 and fy = 128, w10 is
        // 128, w01 is 1 and this product rounds to 128, 257 in all; the cap makes it 127, so that
        // w00 becomes 0 instead of wrapping below zero.
        const auto w11 = juce::jmin ((fx * fy + 128) >> 8, 256 - w10 - w01);
        // Takes whatever the others leave. With fx = 64 and fy = 128, w10 = 32, w01 = 96 and w11 =
        // 32, so w00 = 96.
        const auto w00 = 256 - w11 - w10 - w01;
        juce::PixelRGB pixel;

#if defined(__SSE2__) || defined(_M_X64)
        // Four channels of two pixels in one register, sixteen bits each.
        const auto zero = _mm_setzero_si128();
        const auto weights = [] (juce::uint32 a, juce::uint32 b)
        {
            // Gives a, a, a, a, b, b, b, b, in step with the lanes that pair makes: four channels
            // of the first pixel, then four of the second.
            const auto w = _mm_unpacklo_epi16 (_mm_cvtsi32_si128 ((int) (a | (b << 16))), _mm_cvtsi32_si128 ((int) (a | (b << 16))));
            return _mm_unpacklo_epi32 (w, w);
        };
        const auto pair = [&] (juce::uint32 a, juce::uint32 b)
        { return _mm_unpacklo_epi8 (_mm_unpacklo_epi32 (_mm_cvtsi32_si128 ((int) a), _mm_cvtsi32_si128 ((int) b)), zero); };
        constexpr int alphaLane = juce::PixelARGB::indexA;
        const auto full = _mm_set1_epi16 (256);

        // Each half now holds one column of the block, upper plus lower pixel; the next line folds
        // the right column onto the left. The full sum is at most 255 * 256 = 65280, and 65408
        // with the rounding 128, so it fits an unsigned lane and needs the logical shift.
        auto sum = _mm_add_epi16 (_mm_mullo_epi16 (pair (q00, q10), weights (w00, w10)), _mm_mullo_epi16 (pair (q01, q11), weights (w01, w11)));
        sum = _mm_add_epi16 (sum, _mm_srli_si128 (sum, 8));
        const auto ring = _mm_srli_epi16 (_mm_add_epi16 (sum, _mm_set1_epi16 (128)), 8);

        const auto backgroundLanes = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) background.getNativeARGB()), zero);
        // Copies the ring's alpha into all four lanes, so that one multiplication scales every
        // background channel by 256 - alpha.
        const auto ringAlpha = _mm_shufflelo_epi16 (ring, _MM_SHUFFLE (alphaLane, alphaLane, alphaLane, alphaLane));
        auto under = _mm_add_epi16 (ring, _mm_srli_epi16 (_mm_mullo_epi16 (backgroundLanes, _mm_sub_epi16 (full, ringAlpha)), 8));
        // A premultiplied colour larger than its alpha could carry the sum past 255; held to 255,
        // it times at most 256 still fits sixteen bits in the cover step.
        under = _mm_min_epi16 (under, _mm_set1_epi16 (255));

        const auto coverLanes = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) covering.getNativeARGB()), zero);
        const auto coverAlpha = _mm_shufflelo_epi16 (coverLanes, _MM_SHUFFLE (alphaLane, alphaLane, alphaLane, alphaLane));
        const auto result = _mm_add_epi16 (coverLanes, _mm_srli_epi16 (_mm_mullo_epi16 (under, _mm_sub_epi16 (full, coverAlpha)), 8));
        // Packing saturates, which clamps the final sums to 255 as the clamp above does for the
        // first blend.
        const auto bytes = (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (result, result));
        const auto channel = [bytes] (int index)
        { return (juce::uint8) (bytes >> (8 * index)); };
        pixel.setARGB (255, channel (juce::PixelARGB::indexR), channel (juce::PixelARGB::indexG), channel (juce::PixelARGB::indexB));
#else
        constexpr juce::uint32 evenBytes = 0x00ff00ff;
        // Two channels share one integer, sixteen bits apart. As the weights add up to 256, the
        // lower channel's sum stays below 65536 and never carries into the upper one.
        const auto rb = (q00 & evenBytes) * w00 + (q10 & evenBytes) * w10 + (q01 & evenBytes) * w01 + (q11 & evenBytes) * w11;
        const auto ag = ((q00 >> 8) & evenBytes) * w00 + ((q10 >> 8) & evenBytes) * w10 + ((q01 >> 8) & evenBytes) * w01 + ((q11 >> 8) & evenBytes) * w11;
        // Adds 128 to both halves for rounding. The shift moves the upper channel's fraction bits
        // into the lower half, and the mask removes them.
        const auto redBlue = ((rb + 0x00800080) >> 8) & evenBytes;
        pixel.set (background);
        // Needs no mask, since the casts to bytes below cut off the stray bits.
        const auto alphaGreen = (ag + 0x00800080) >> 8;
        pixel.blend (juce::PixelARGB ((juce::uint8) (alphaGreen >> 16), (juce::uint8) (redBlue >> 16), (juce::uint8) alphaGreen, (juce::uint8) redBlue));
        pixel.blend (covering);
#endif

        return pixel;
    }

    void drawRunPortable (const Source& ring, const Run& run, juce::PixelARGB background) noexcept
    {
        // For an empty image the limit is 0, and no unsigned value is below 0, so no pixel is
        // read; width - 1 would otherwise turn into a huge limit.
        const auto lastX = (unsigned) juce::jmax (ring.width - 1, 0);
        const auto lastY = (unsigned) juce::jmax (ring.height - 1, 0);
        auto hx = run.hx;
        auto hy = run.hy;

        for (int i = 0; i < run.count; ++i, hx += run.dx, hy += run.dy)
        {
            // The upper sixteen bits are the whole ring pixel and the next eight the fraction
            // passed on below: 0x00054000 is pixel 5 and fraction 64. A negative position becomes
            // a very large unsigned number, so the single comparison with the limit rejects both
            // sides.
            const auto sx = (unsigned) (hx >> 16);
            const auto sy = (unsigned) (hy >> 16);
            juce::uint32 q00 = 0, q10 = 0, q01 = 0, q11 = 0;

            if (sx < lastX && sy < lastY)
            {
                // The stride counts bytes while sx counts pixels, so the row is found before the
                // cast and the column after it.
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (ring.pixels + (size_t) sy * (size_t) ring.lineStride) + sx;
                const auto* below = juce::addBytesToPointer (p, ring.lineStride);
                q00 = p[0].getNativeARGB();
                q10 = p[1].getNativeARGB();
                q01 = below[0].getNativeARGB();
                q11 = below[1].getNativeARGB();
            }

            // Only a shortcut: a ring of zeros would leave the background unchanged in
            // ringUnderCover too, as its factor is then 256 and the shift by 8 undoes it.
            if ((q00 | q10 | q01 | q11) == 0)
            {
                // No ring here at this angle: the fixed layers alone.
                run.dest[i].set (background);
                run.dest[i].blend (run.cover[i]);
            }
            else
            {
                run.dest[i] = ringUnderCover (q00, q10, q01, q11, (juce::uint32) ((hx >> 8) & 255), (juce::uint32) ((hy >> 8) & 255), background, run.cover[i]);
            }
        }
    }

#if TONEWISP_WIDE_RING_BAND
    /** w in both sixteen-bit halves of each lane. */
    __attribute__ ((target ("avx2"), always_inline)) inline __m256i halves (__m256i w) noexcept
    {
        return _mm256_or_si256 (w, _mm256_slli_epi32 (w, 16));
    }

    __attribute__ ((target ("avx2"), always_inline)) inline __m256i set (int v) noexcept
    {
        return _mm256_set1_epi32 (v);
    }

    /** Adds pixels q weighted by w to the red-blue and alpha-green sums. */
    __attribute__ ((target ("avx2"), always_inline)) inline void weigh (__m256i q, __m256i w, __m256i& rb, __m256i& ag) noexcept
    {
        const auto both = halves (w);
        // Both channels of a pixel take the same weight, hence the copy in each half. The low
        // sixteen bits of each product are enough, as 255 * 256 fits them.
        rb = _mm256_add_epi16 (rb, _mm256_mullo_epi16 (_mm256_and_si256 (q, set (0x00ff00ff)), both));
        ag = _mm256_add_epi16 (ag, _mm256_mullo_epi16 (_mm256_srli_epi16 (q, 8), both));
    }

    /** Eight pixels at a time: the same integer arithmetic as ringUnderCover, with red and blue
        (and alpha and green) side by side in sixteen-bit halves of each pixel's lane. No sum
        overflows its half: the weights add up to 256 and every channel is at most 255.
    */
    __attribute__ ((target ("avx2"))) void drawRunAvx2 (const Source& ring, const Run& run, juce::PixelARGB background) noexcept
    {
        const auto evenBytes = set (0x00ff00ff);
        const auto full = set (256);
        const auto half = set (128);
        const auto roundHalves = set (0x00800080);
        const auto maxHalves = set (0x00ff00ff);
        const auto lastX = set (ring.width - 1);
        const auto lastY = set (ring.height - 1);
        const auto minusOne = set (-1);
        // The gathers count in four-byte pixels, so the stride in bytes has to be a multiple of
        // four.
        const auto stride = set (ring.lineStride / 4);
        const auto backgroundRb = set ((int) (background.getNativeARGB() & 0x00ff00ff));
        const auto backgroundAg = set ((int) ((background.getNativeARGB() >> 8) & 0x00ff00ff));
        // Each 128-bit half packs its four pixels' blue, green and red into its first twelve bytes.
        const auto packRgb = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        // Four starting points, one for each corner of the block, let a single index per lane
        // fetch all four neighbours.
        const auto* base = reinterpret_cast<const int*> (ring.pixels);
        const auto* right = reinterpret_cast<const int*> (ring.pixels + 4);
        const auto* below = reinterpret_cast<const int*> (ring.pixels + ring.lineStride);
        const auto* belowRight = reinterpret_cast<const int*> (ring.pixels + ring.lineStride + 4);

        const auto lane = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
        // Lane n starts n steps into the run, and every lane then advances by eight steps at once.
        auto hx = _mm256_add_epi32 (set (run.hx), _mm256_mullo_epi32 (lane, set (run.dx)));
        auto hy = _mm256_add_epi32 (set (run.hy), _mm256_mullo_epi32 (lane, set (run.dy)));
        const auto stepX = set (8 * run.dx);
        const auto stepY = set (8 * run.dy);

        for (int i = 0; i < run.count; i += 8)
        {
            const auto left = run.count - i;
            const auto sx = _mm256_srai_epi32 (hx, 16);
            const auto sy = _mm256_srai_epi32 (hy, 16);
            // The same test as in the portable form, with signed comparisons: a position must lie
            // above -1 and below the last column or row, which leaves room for the right and lower
            // neighbours. An image without width or height passes no lane.
            const auto inside = _mm256_and_si256 (_mm256_and_si256 (_mm256_cmpgt_epi32 (sx, minusOne), _mm256_cmpgt_epi32 (lastX, sx)),
                                                  _mm256_and_si256 (_mm256_cmpgt_epi32 (sy, minusOne), _mm256_cmpgt_epi32 (lastY, sy)));
            // Lanes outside the ring get index 0, and the masked gathers neither read memory for
            // them nor give anything but zero, so they come out as background under cover.
            const auto index = _mm256_and_si256 (_mm256_add_epi32 (_mm256_mullo_epi32 (sy, stride), sx), inside);
            const auto zero = _mm256_setzero_si256();
            const auto q00 = _mm256_mask_i32gather_epi32 (zero, base, index, inside, 4);
            const auto q10 = _mm256_mask_i32gather_epi32 (zero, right, index, inside, 4);
            const auto q01 = _mm256_mask_i32gather_epi32 (zero, below, index, inside, 4);
            const auto q11 = _mm256_mask_i32gather_epi32 (zero, belowRight, index, inside, 4);

            const auto fx = _mm256_and_si256 (_mm256_srai_epi32 (hx, 8), set (255));
            const auto fy = _mm256_and_si256 (_mm256_srai_epi32 (hy, 8), set (255));
            const auto gx = _mm256_sub_epi32 (full, fx);
            const auto gy = _mm256_sub_epi32 (full, fy);
            const auto w10 = _mm256_srli_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (fx, gy), half), 8);
            const auto w01 = _mm256_srli_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (gx, fy), half), 8);
            const auto w11 = _mm256_min_epi32 (_mm256_srli_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (fx, fy), half), 8),
                                               _mm256_sub_epi32 (_mm256_sub_epi32 (full, w10), w01));
            const auto w00 = _mm256_sub_epi32 (_mm256_sub_epi32 (_mm256_sub_epi32 (full, w11), w10), w01);

            auto rb = zero, ag = zero;
            weigh (q00, w00, rb, ag);
            weigh (q10, w10, rb, ag);
            weigh (q01, w01, rb, ag);
            weigh (q11, w11, rb, ag);
            const auto ringRb = _mm256_srli_epi16 (_mm256_add_epi16 (rb, roundHalves), 8);
            const auto ringAg = _mm256_srli_epi16 (_mm256_add_epi16 (ag, roundHalves), 8);

            // The ring over the background, then the cover over both.
            const auto ringLeft = halves (_mm256_sub_epi32 (full, _mm256_srli_epi32 (ringAg, 16)));
            const auto underRb = _mm256_min_epu16 (_mm256_add_epi16 (ringRb, _mm256_srli_epi16 (_mm256_mullo_epi16 (backgroundRb, ringLeft), 8)), maxHalves);
            const auto underAg = _mm256_min_epu16 (_mm256_add_epi16 (ringAg, _mm256_srli_epi16 (_mm256_mullo_epi16 (backgroundAg, ringLeft), 8)), maxHalves);

            // The last step of a run reads only the run's cover pixels.
            const auto cover = left >= 8 ? _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (run.cover + i))
                                         : _mm256_maskload_epi32 (reinterpret_cast<const int*> (run.cover + i), _mm256_cmpgt_epi32 (set (left), lane));
            const auto coverLeft = halves (_mm256_sub_epi32 (full, _mm256_srli_epi32 (cover, 24)));
            const auto outRb = _mm256_min_epu16 (_mm256_add_epi16 (_mm256_and_si256 (cover, evenBytes), _mm256_srli_epi16 (_mm256_mullo_epi16 (underRb, coverLeft), 8)), maxHalves);
            const auto outAg = _mm256_min_epu16 (_mm256_add_epi16 (_mm256_srli_epi16 (cover, 8), _mm256_srli_epi16 (_mm256_mullo_epi16 (underAg, coverLeft), 8)), maxHalves);

            // Puts the channels back into whole pixels, then drops each alpha byte, leaving twelve
            // colour bytes and four zeros in each half.
            const auto packed = _mm256_shuffle_epi8 (_mm256_or_si256 (outRb, _mm256_slli_epi16 (outAg, 8)), packRgb);
            auto* out = reinterpret_cast<juce::uint8*> (run.dest + i);

            // The two sixteen-byte stores reach four bytes past the eighth pixel, into the next
            // two: near the run's end the pixels go through a buffer.
            if (left >= 10)
            {
                // The second store begins at byte 12, over the first one's four zeros, and ends at
                // byte 28. Nine pixels take only 27 bytes, hence the limit of ten; the two pixels
                // it spills into are drawn by the next step.
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), _mm256_castsi256_si128 (packed));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 12), _mm256_extracti128_si256 (packed, 1));
            }
            else
            {
                juce::uint8 buffer[28];
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (buffer), _mm256_castsi256_si128 (packed));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (buffer + 12), _mm256_extracti128_si256 (packed, 1));
                // Copies only whole pixels of this step: 24 bytes with nine left, after which the
                // next step copies 3. A run of 20 stores directly with 20 and 12 left and uses the
                // buffer for the last 4.
                std::memcpy (out, buffer, (size_t) (3 * juce::jmin (left, 8)));
            }

            hx = _mm256_add_epi32 (hx, stepX);
            hy = _mm256_add_epi32 (hy, stepY);
        }
    }
#endif
} // namespace

std::vector<Form> available()
{
    // The portable form always comes first and wider ones are added behind it, so the list is
    // never empty and best() can take its last entry.
    std::vector<Form> forms { { Unit::portable, drawRunPortable } };

#if TONEWISP_WIDE_RING_BAND
    // This also asks whether the system saves the wide registers.
    __builtin_cpu_init();

    // Only this function's form is built for AVX2, so it must not be offered on a processor that
    // lacks those instructions.
    if (__builtin_cpu_supports ("avx2"))
        forms.push_back ({ Unit::avx2, drawRunAvx2 });
#endif

    return forms;
}

const Form& best() noexcept
{
    // Chosen on the first call and kept, so later calls cost no detection or allocation and the
    // returned reference stays valid.
    static const Form widest = []
    {
        try
        {
            return available().back();
        }
        catch (...)
        {
            // Building the list allocates and may throw, which must not leave a noexcept function;
            // the portable form needs no list.
            return Form { Unit::portable, drawRunPortable };
        }
    }();

    return widest;
}
} // namespace ChordRingBand
