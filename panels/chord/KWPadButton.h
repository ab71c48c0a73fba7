#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "core/KWChord.h"

/** One of the sixteen chord pads: a button that is its own look, showing the pad number, the
    chord's mode glyph and the chord's name. It never touches the model; the pads panel gives it
    its chord and hears its presses and clicks. Message thread only.
*/
class KWPadButton : public juce::TextButton,
                    public juce::LookAndFeel_V4
{
public:
    /** padIndex is the pad's number 0..15 (pads 8..15 take the second colour). */
    explicit KWPadButton (int padIndex);
    ~KWPadButton() override;

    /** Shows a copy of the chord. */
    void setChord (const KWChord& newChord);
    /** Shows the pad as empty. */
    void clearChord();

    int getIndex() const noexcept { return index; }
    bool getHasChord() const noexcept { return hasChord; }
    const KWChord& getChord() const noexcept { return chord; }
    juce::Label& getNumberLabel() noexcept { return *numberLabel; }

    void resized() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Fill colours of a pad holding a chord (inner at the centre, outer at the corner). */
    static juce::Colour innerColour (int padIndex, bool down) noexcept;
    static juce::Colour outerColour (int padIndex) noexcept;

private:
    const int index;
    bool hasChord = false;
    KWChord chord;
    std::unique_ptr<juce::Label> numberLabel;
    juce::GlowEffect glow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPadButton)
};
