#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The sequencer's pill button naming the current rhythm, between a hi-hat glyph on its left and
    a menu glyph on its right (a cross while its toggle state is on: the rhythm list is open).

    Its own look-and-feel; the owner sets its text and toggle state and listens to its clicks.
    Hovering and pressing change nothing in its drawing. Message thread only.
*/
class KWRhythmicPresetButton : public juce::TextButton,
                               public juce::LookAndFeel_V4
{
public:
    KWRhythmicPresetButton();
    ~KWRhythmicPresetButton() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    /** Where the name is written, between the two glyphs. */
    static juce::Rectangle<float> textArea (juce::Rectangle<float> bounds);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWRhythmicPresetButton)
};
