#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The row of sixteen sequence-preset slots below the on-screen keyboard; slot i stands for the
    sequence presets bound to slot number i. The row is the look-and-feel of its own slots: "+" on
    an empty slot, the slot's number on an assigned one, lit while its preset is loaded.

    The row only draws; its owner listens to the slots. Message thread only.
*/
class KWBottomPresetSelector : public juce::Component,
                               public juce::LookAndFeel_V4
{
public:
    static constexpr int numSlots = 16;

    KWBottomPresetSelector();
    ~KWBottomPresetSelector() override;

    /** The slot 0..15; the index must be in range. */
    juce::TextButton& getSlot (int index) noexcept { return slots[(size_t) index]; }

    void resized() override;
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool isHighlighted, bool isDown) override;
    /** The background draws the text, so the text pass draws nothing. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

private:
    std::array<juce::TextButton, numSlots> slots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWBottomPresetSelector)
};
