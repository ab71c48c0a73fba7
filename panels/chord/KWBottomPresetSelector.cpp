/*
 * Lays out a row of sixteen buttons and draws them itself, acting as their look-and-feel. No state
 * is kept beside the buttons: the drawing code reads a slot's caption and toggle state on each
 * paint, so whoever sets those two decides how the slot looks. Because the slots point back to the
 * row, the destructor detaches them first.
 */
#include "panels/chord/KWBottomPresetSelector.h"

#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"

namespace
{
// Moves each channel towards 255 by dividing its distance from 255 by 1 + amount; alpha is kept.
// With amount 0.1 a channel of 55 is 200 away, 200 / 1.1 is 181.8, and the result is 73.
juce::Colour brighter (juce::Colour c, float amount)
{
    const auto channel = [amount] (juce::uint8 v)
    { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) / (1.0f + amount)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

// Divides each channel by 1 + amount and keeps alpha: with amount 0.1, 110 becomes 100.
juce::Colour darker (juce::Colour c, float amount)
{
    const auto channel = [amount] (juce::uint8 v)
    { return (juce::uint8) juce::roundToInt ((float) v / (1.0f + amount)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

KWBottomPresetSelector::KWBottomPresetSelector()
{
    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = slots[(size_t) i];
        slot.setButtonText (juce::String (i + 1));
        slot.setLookAndFeel (this);
        addAndMakeVisible (slot);
    }
}

KWBottomPresetSelector::~KWBottomPresetSelector()
{
    // A slot that was given another look-and-feel in the meantime keeps it.
    for (auto& slot : slots)
        if (&slot.getLookAndFeel() == this)
            slot.setLookAndFeel (nullptr);
}

void KWBottomPresetSelector::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;

    // Sixteen slots take 0.872 of the width and spaceBetween spreads the rest over fifteen gaps:
    // at width 1000 the slots are 54.5 wide and the gaps about 8.5.
    const auto slotWidth = 0.0545f * (float) getWidth();

    for (auto& slot : slots)
        box.items.add (juce::FlexItem (slot).withWidth (slotWidth).withHeight ((float) getHeight()).withFlex (0.0f, 1.0f));

    box.performLayout (getLocalBounds());
}

void KWBottomPresetSelector::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    // The bottom edge runs below the slot, so only the top corners show rounded.
    const juce::Rectangle<float> shape (0.0f, 0.0f, w, 1.1f * h);
    // The caption itself marks an empty slot, and it is tested before the toggle state, so a "+"
    // slot that is toggled on still draws as empty.
    const bool empty = button.getButtonText() == "+";
    const bool lit = button.getToggleState();
    juce::Colour textColour = KWColours::text;

    if (empty)
    {
        g.setColour (KWColours::gridButton);
        g.fillRoundedRectangle (shape, 0.15f * w);
        // Both fills have the same colour at rest; while pressed only the inner one brightens,
        // which leaves a one-pixel rim in the resting shade.
        g.setColour (isDown ? brighter (KWColours::gridButton, 0.1f) : KWColours::gridButton);
        g.fillRoundedRectangle (shape.reduced (1.0f), 0.15f * (w - 2.0f));
        textColour = KWColours::textDim;
    }
    else if (lit)
    {
        g.setColour (KWColours::accent);
        g.fillRoundedRectangle (shape, 0.15f * w);
    }
    else
    {
        g.setColour (isDown ? darker (KWColours::selectorButton, 0.1f) : KWColours::selectorButton);
        g.fillRoundedRectangle (shape, 0.15f * w);
    }

    g.setColour (textColour);
    g.setFont (fontBold (0.4f * h, 0.1f));
    g.drawFittedText (button.getButtonText(), 0, 0, (int) w, (int) h, juce::Justification::centred, 1, 0.0f);

    if (lit && ! empty)
        drawRoundedGlow (g, button.getLocalBounds().toFloat().reduced (0.2f * h), KWColours::text.withAlpha ((juce::uint8) 0x1a), 10);
}
