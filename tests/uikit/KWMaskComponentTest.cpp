/*
 * Checks that a mask paints a translucent rounded fill and keeps clicks from the button beneath
 * it, and that a mask button paints nothing and does not want keyboard focus.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "helpers/X11Errors.h"
#include "uikit/KWColours.h"
#include "uikit/KWMaskButton.h"
#include "uikit/KWMaskComponent.h"

namespace KWMaskComponentTests
{
TEST (KWMaskComponent, PaintsItsRoundedFillAndSwallowsTheClicksOnIt)
{
    GUI_TEST_REQUIRE_DISPLAY();
    X11Errors::ignoreErrors();

    juce::Component window;
    juce::TextButton below ("below");
    KWMaskComponent mask (KWColours::panelDark.withAlpha ((juce::uint8) 0xcc), 50.0f);
    window.setBounds (0, 0, 200, 100);
    window.addAndMakeVisible (below);
    window.addAndMakeVisible (mask);
    below.setBounds (0, 0, 200, 100);
    // The mask was added last, so it lies on top, but it covers only the top left 100 × 40 of the
    // button.
    mask.setBounds (0, 0, 100, 40);
    window.addToDesktop (0);
    window.setVisible (true);

    int clicks = 0;
    below.onClick = [&]
    { ++clicks; };

    // This point is under the mask; the next, (150, 70), is on the bare button and proves that the
    // button does answer clicks.
    GuiTestKit::click (window, { 50.0f, 20.0f });
    EXPECT_EQ (clicks, 0) << "the mask takes the click";
    GuiTestKit::click (window, { 150.0f, 70.0f });
    EXPECT_EQ (clicks, 1);

    const auto image = GuiTestKit::render (mask);
    const auto fill = image.getPixelAt (50, 20);
    EXPECT_EQ (fill.getAlpha(), 0xcc);
    // Colour stored multiplied by alpha 0xcc (204 of 255) loses a little when divided back, hence
    // the tolerance.
    EXPECT_NEAR (fill.getRed(), KWColours::panelDark.getRed(), 2) << "premultiplied in the image";
    EXPECT_NEAR (fill.getBlue(), KWColours::panelDark.getBlue(), 2);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "corners of half the height";
    window.removeFromDesktop();
}

TEST (KWMaskButton, DrawsNothingAndNeverTakesTheFocus)
{
    KWMaskButton button;
    button.setBounds (0, 0, 50, 50);
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_TRUE (button.getName().isEmpty());
    EXPECT_EQ (GuiTestKit::render (button).getPixelAt (25, 25).getAlpha(), 0);
}

} // namespace KWMaskComponentTests
