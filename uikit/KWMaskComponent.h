#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "uikit/KWColours.h"

/** A rounded, usually half-transparent fill laid over an area that is disabled; it takes the
    clicks that fall on it, so the controls below receive none. Message thread only.
*/
class KWMaskComponent : public juce::Component
{
public:
    /** cornerPercent: the corner size in percent of the mask's height (0 gives a plain
        rectangle).
    */
    explicit KWMaskComponent (juce::Colour fillToUse = KWColours::background, float cornerPercentToUse = 0.0f);
    ~KWMaskComponent() override;

    void paint (juce::Graphics& g) override;

    juce::Colour fill;
    float cornerPercent = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWMaskComponent)
};
