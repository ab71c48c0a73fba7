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

/** The font lowered just enough that `text`, squeezed to `minimumHorizontalScale` as a fitted line
    of text may be, is narrower than `width`; the font unchanged when the text already fits. A
    caption that would otherwise be cut to an ellipsis is drawn whole and smaller instead.
*/
juce::Font fontFittingWidth (const juce::Font& font, const juce::String& text, float width, float minimumHorizontalScale);
