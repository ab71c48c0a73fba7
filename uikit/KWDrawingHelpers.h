#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Drawing and animation helpers shared by panels, widgets and look-and-feels. Stateless;
    message thread only (the two animation helpers use the desktop's component animator).
*/

/** The face of round and rounded buttons: an accent gradient (or `colour` while down or on and
    not highlighted) filling r with corners of half its width, and a faint sheen along its rim. A
    square r gives a circle, a wide one an ellipse.
*/
void drawButtonFace (juce::Graphics& g, const juce::Rectangle<float>& r, bool highlighted, juce::Colour colour, bool down, bool on);

/** A soft black drop shadow of a rounded shape as tall as `area` and as wide as its shorter (or
    longer) side, centred in it. Corner and offset are proportions of `reference`'s height.
*/
void drawRoundedShadow (juce::Graphics& g,
                        const juce::Rectangle<float>& area,
                        const juce::Rectangle<float>& reference,
                        float alpha,
                        float cornerPercent,
                        bool useShorterSide);

/** The thin left-to-right gradient outline of framed widgets; corner and thickness in percent of
    r's height. A thickness of 0 draws nothing.
*/
void drawGradientOutline (juce::Graphics& g, const juce::Rectangle<float>& r, int cornerPercent, float thicknessPercent);

/** A halo of `colour` around the pill shape of r. */
void drawRoundedGlow (juce::Graphics& g, const juce::Rectangle<float>& r, juce::Colour colour, int radius);

/** Fades a hidden (or translucent) component in over the given time; does nothing for null or
    for a component already visible at full opacity.
*/
void fadeInComponent (juce::Component* c, int milliseconds);

/** Ends a running desktop animation of c at once at its final bounds and alpha; does nothing when
    c is not animating.
*/
void cancelComponentAnimation (juce::Component* c);
