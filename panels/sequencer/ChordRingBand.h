#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The pixel work of one frame of the sequencer cover's turning ring: a run of picture pixels,
    each the ring's own image sampled bilinearly at a turned position, laid over a plain background
    and under the cover (shadow, disc and rim), blended exactly as the graphics context blends the
    layers. Every form gives the same bytes; the wider ones take eight pixels at a time.
    Any thread; the functions touch only their arguments.
*/
namespace ChordRingBand
{
enum class Unit
{
    portable, ///< one pixel at a time, SSE2 where the compiler targets it
    avx2
};

/** The ring's own image: premultiplied ARGB, four bytes a pixel, lineStride a multiple of four. */
struct Source
{
    const juce::uint8* pixels = nullptr;
    int lineStride = 0;
    int width = 0;
    int height = 0;
};

/** count pixels in a row. Pixel i samples the ring at (hx + i dx, hy + i dy): ring pixel
    coordinates with 16 fraction bits, less half a pixel, so that whole numbers fall on pixel
    centres; a position whose 2 x 2 neighbourhood is not wholly inside the ring image samples
    nothing (the layers without the ring).
*/
struct Run
{
    int hx = 0, hy = 0, dx = 0, dy = 0;
    int count = 0;
    /** count cover pixels side by side, premultiplied. */
    const juce::PixelARGB* cover = nullptr;
    /** count picture pixels side by side, three bytes each. */
    juce::PixelRGB* dest = nullptr;
};

/** Draws a run over the background (opaque). */
using DrawRun = void (*) (const Source& ring, const Run& run, juce::PixelARGB background) noexcept;

struct Form
{
    Unit unit;
    DrawRun drawRun;
};

/** Every form this processor and system can run, the portable one first. */
std::vector<Form> available();

/** The widest form of available(), found once. */
const Form& best() noexcept;
} // namespace ChordRingBand
