#pragma once

#include <juce_graphics/juce_graphics.h>

/** The interface's three embedded typefaces. Each typeface is made from its embedded font data
    on the first call and kept until the program exits; every call returns a copy of the base font
    (height 14, no kerning) with the requested height and extra kerning factor.

    Any thread: the first creation is guarded as a function-local static.
*/

/** The main interface font: League Spartan Bold (weight 700). */
juce::Font fontBold (float height, float extraKerning);

/** Inter Display SemiBold (weight 600): title bar, about box, the sequencer's rows. */
juce::Font fontSemiBold (float height, float extraKerning);

/** Inter Display ExtraBold (weight 800): toggle rows, value read-outs. */
juce::Font fontExtraBold (float height, float extraKerning);
