#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "helpers/GlyphRecorder.h"
#include "helpers/X11Errors.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

/** Small checks shared by the look-and-feel and widget tests. */
namespace LAFTestUtils
{
/** Puts c on the desktop as a window of its own (X errors of a bare server ignored) and shows it. */
inline void showOnDesktop (juce::Component& c)
{
    X11Errors::ignoreErrors();
    c.addToDesktop (0);
    c.setVisible (true);
}

/** Channel-wise closeness, for colours drawn with anti-aliasing nearby. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** Pixels inside area whose colour is near `colour`. */
inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 20)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                ++count;
    return count;
}

/** Pixels inside area that are not fully transparent. */
inline int countPainted (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                ++count;
    return count;
}

/** The items of the list rows' small combos: "-" (id 1), then "1" to "16" (ids 2 to 17). */
inline void addDashAndSixteen (juce::ComboBox& box)
{
    box.addItem ("-", 1);
    for (int i = 1; i <= 16; ++i)
        box.addItem (juce::String (i), i + 1);
}

/** Catches what JUCE writes to std::cerr (its debug assertions) while alive. */
class ScopedErrorCapture
{
public:
    ScopedErrorCapture()
        : previous (std::cerr.rdbuf (captured.rdbuf())) {}
    ~ScopedErrorCapture() { std::cerr.rdbuf (previous); }

    bool sawAssertion() const { return captured.str().find ("JUCE Assertion failure") != std::string::npos; }
    std::string text() const { return captured.str(); }

private:
    std::stringstream captured;
    std::streambuf* previous;
};
} // namespace LAFTestUtils
