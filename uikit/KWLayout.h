#pragma once

#include <juce_graphics/juce_graphics.h>

/** Proportional layout: every component places its children in fractions of its own size. */
namespace KWLayout
{
/** (x·W, y·H, w·W, h·H) of the area's size W × H, offset by the area's position; each edge
    value rounded to the nearest pixel.
*/
inline juce::Rectangle<int> proportional (juce::Rectangle<int> area, float x, float y, float w, float h)
{
    const auto W = (float) area.getWidth();
    const auto H = (float) area.getHeight();
    return { area.getX() + juce::roundToInt (x * W),
             area.getY() + juce::roundToInt (y * H),
             juce::roundToInt (w * W),
             juce::roundToInt (h * H) };
}

/** As proportional(), but each product truncated toward zero. */
inline juce::Rectangle<int> truncated (juce::Rectangle<int> area, float x, float y, float w, float h)
{
    const auto W = (float) area.getWidth();
    const auto H = (float) area.getHeight();
    return { area.getX() + (int) (x * W),
             area.getY() + (int) (y * H),
             (int) (w * W),
             (int) (h * H) };
}

/** The rectangle (x, y, w, h), each value rounded to the nearest pixel. */
inline juce::Rectangle<int> rounded (float x, float y, float w, float h)
{
    return juce::Rectangle<float> (x, y, w, h).toNearestInt();
}
} // namespace KWLayout
