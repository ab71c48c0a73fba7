#include "panels/sequencer/ChordRingBand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace ChordRingBandTests
{
/** A premultiplied pixel: no channel above its alpha. Alpha 0, 255 and the in-betweens all come. */
juce::uint32 premultiplied (std::mt19937& random)
{
    const auto alpha = (juce::uint32) std::uniform_int_distribution<int> (-40, 295) (random);
    const auto a = juce::jlimit (0u, 255u, alpha);
    std::uniform_int_distribution<juce::uint32> channel (0, a);
    return (a << 24) | (channel (random) << 16) | (channel (random) << 8) | channel (random);
}

juce::PixelARGB pixelOf (juce::uint32 argb)
{
    return { (juce::uint8) (argb >> 24), (juce::uint8) (argb >> 16), (juce::uint8) (argb >> 8), (juce::uint8) argb };
}

/** Runs of every length, starting inside, on the edges and outside a 37 x 29 ring image, at
    every turn, with some of the image fully transparent: every form writes the portable form's
    bytes into the run and nothing next to it.
*/
TEST (ChordRingBand, EveryFormGivesThePortableBytes)
{
    constexpr int width = 37, height = 29, stride = 40 * 4;
    std::mt19937 random (7);
    std::vector<juce::uint8> image ((size_t) (stride * height));

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // A clear stripe, where the layers show without the ring.
            const auto value = (x > 12 && x < 20) ? 0u : premultiplied (random);
            std::memcpy (image.data() + y * stride + x * 4, &value, 4);
        }

    const ChordRingBand::Source source { image.data(), stride, width, height };
    const auto background = juce::PixelARGB (255, 0x1d, 0x1b, 0x26);
    const auto forms = ChordRingBand::available();
    ASSERT_EQ (forms.front().unit, ChordRingBand::Unit::portable);
    EXPECT_EQ (ChordRingBand::best().unit, forms.back().unit);

    std::uniform_int_distribution<int> position (-6 * 65536, (width + 6) * 65536);
    std::uniform_real_distribution<float> turn (0.0f, juce::MathConstants<float>::twoPi);
    std::uniform_real_distribution<float> scale (0.3f, 2.5f);
    constexpr int guard = 16;

    for (int trial = 0; trial < 3000; ++trial)
    {
        const auto count = trial % 61;
        const auto angle = turn (random);
        const auto step = scale (random);
        ChordRingBand::Run run;
        run.hx = position (random);
        run.hy = position (random);
        run.dx = (int) (std::cos (angle) * step * 65536.0f);
        run.dy = (int) (std::sin (angle) * step * 65536.0f);
        run.count = count;

        std::vector<juce::PixelARGB> cover ((size_t) count + 1);

        for (auto& c : cover)
            c = pixelOf (premultiplied (random));

        run.cover = cover.data();
        std::vector<juce::uint8> expected ((size_t) (3 * count + 2 * guard), 0xa5);
        run.dest = reinterpret_cast<juce::PixelRGB*> (expected.data() + guard);
        forms.front().drawRun (source, run, background);

        for (const auto& form : forms)
        {
            SCOPED_TRACE (testing::Message() << "form " << (int) form.unit << ", trial " << trial);
            std::vector<juce::uint8> written (expected.size(), 0xa5);
            run.dest = reinterpret_cast<juce::PixelRGB*> (written.data() + guard);
            form.drawRun (source, run, background);
            ASSERT_EQ (written, expected);
        }
    }
}

/** The extremes of the arithmetic: an opaque white ring under a clear cover, and under an opaque
    one, sampled between pixels, come out as the graphics context would lay the layers.
*/
TEST (ChordRingBand, SaturatedLayersBlendAsTheContextDoes)
{
    constexpr int width = 20, height = 20, stride = width * 4;
    const auto background = juce::PixelARGB (255, 0x1d, 0x1b, 0x26);

    for (const auto coverValue : { 0x00000000u, 0xff102030u, 0x80404040u })
    {
        SCOPED_TRACE (coverValue);
        std::vector<juce::uint32> image ((size_t) (width * height), 0xffffffffu);
        const ChordRingBand::Source source { reinterpret_cast<const juce::uint8*> (image.data()), stride, width, height };
        const auto coverPixel = pixelOf (coverValue);
        const std::vector<juce::PixelARGB> cover (16, coverPixel);
        juce::PixelRGB expected;
        expected.set (juce::PixelARGB (255, 255, 255, 255));
        expected.blend (coverPixel);

        for (const auto& form : ChordRingBand::available())
        {
            std::vector<juce::PixelRGB> out (16);
            ChordRingBand::Run run;
            run.hx = 3 * 65536 + 12345;
            run.hy = 5 * 65536 + 54321;
            run.dx = 65536 / 2 + 77;
            run.dy = 65536 / 3;
            run.count = 16;
            run.cover = cover.data();
            run.dest = out.data();
            form.drawRun (source, run, background);

            for (const auto& p : out)
            {
                EXPECT_EQ (p.getRed(), expected.getRed());
                EXPECT_EQ (p.getGreen(), expected.getGreen());
                EXPECT_EQ (p.getBlue(), expected.getBlue());
            }
        }
    }
}
} // namespace ChordRingBandTests
