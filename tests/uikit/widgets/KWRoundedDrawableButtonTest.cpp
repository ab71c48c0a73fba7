/*
 * Checks a button with a centred round face, an image or letter on it, and a glow that grows when
 * active. The look depends on two inputs, being held and being toggled on, while the constructor's
 * third argument decides whether clicks change the toggle state. Public fields switch to a flat
 * form without face or glow, or to a text form. Pixel samples are taken at fixed places of a 100
 * pixel button: the centre for the image, y = 15 for the face and y = 28 for the glow.
 */
#include <gtest/gtest.h>

#include "../lookandfeel/KWButtonLAFTestUtils.h"
#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/widgets/KWRoundedDrawableButton.h"

namespace KWRoundedDrawableButtonTests
{
using namespace LAFTestUtils;

std::unique_ptr<juce::Drawable> square (juce::Colour colour)
{
    auto d = std::make_unique<juce::DrawablePath>();
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    d->setPath (p);
    d->setFill (colour);
    return d;
}

// Neither ink contains any of the other's main channel, so a red value above 200 at the centre
// can't come from the idle drawing.
const juce::Colour activeInk { 0xffff0000 }, idleInk { 0xff00ff00 };

/** How far the glow reaches outside the image square: brightness just outside it. */
float glowBesideImage (const juce::Image& image)
{
    // Image square of 37 % of 100 px: 31.5 .. 68.5; the glow spreads a few pixels beyond it.
    return image.getPixelAt (50, 28).getBrightness();
}

TEST (KWRoundedDrawableButton, WideButtonDrawsACentredDiscOfItsHeight)
{
    GUI_TEST_REQUIRE_DISPLAY();
    const auto active = square (activeInk), idle = square (idleInk);
    KWRoundedDrawableButton button (active.get(), idle.get(), false, false);
    EXPECT_EQ (button.getName(), "btn");
    button.setSize (200, 100);
    const auto image = GuiTestKit::render (button);
    // The disc is 100 pixels wide and spans x 50..150 of the 200. Both side strips must stay
    // unpainted, with a pixel left free at each edge for smoothing.
    EXPECT_EQ (countPainted (image, { 0, 0, 49, 100 }), 0);
    EXPECT_EQ (countPainted (image, { 151, 0, 49, 100 }), 0);
    EXPECT_GT (image.getPixelAt (52, 50).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 50), idleInk);
}

TEST (KWRoundedDrawableButton, NonToggleableIsActiveOnlyWhileHeld)
{
    GUI_TEST_REQUIRE_DISPLAY();
    const auto active = square (activeInk), idle = square (idleInk);
    juce::Component window;
    KWRoundedDrawableButton button (active.get(), idle.get(), false, false);
    window.addAndMakeVisible (button);
    window.setBounds (100, 100, 200, 200);
    button.setBounds (50, 50, 100, 100);
    LAFTestUtils::showOnDesktop (window);

    const auto idleImage = GuiTestKit::render (button);
    EXPECT_EQ (idleImage.getPixelAt (50, 50), idleInk);

    GuiTestKit::mouseDown (button, { 50.0f, 50.0f });
    // Everything after this depends on the press having arrived, so the test stops here if it has
    // not.
    ASSERT_TRUE (button.isDown());
    const auto held = GuiTestKit::render (button);
    EXPECT_GT (held.getPixelAt (50, 50).getRed(), 200);
    // The idle picture serves as the reference, so the test needs no fixed brightness and survives
    // a change of the glow's exact colour.
    EXPECT_GT (glowBesideImage (held), glowBesideImage (idleImage));

    GuiTestKit::mouseUp (button, { 50.0f, 50.0f });
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (GuiTestKit::render (button).getPixelAt (50, 50), idleInk);
}

TEST (KWRoundedDrawableButton, ToggleableKeepsTheActiveLookAfterRelease)
{
    GUI_TEST_REQUIRE_DISPLAY();
    const auto active = square (activeInk), idle = square (idleInk);
    juce::Component window;
    KWRoundedDrawableButton button (active.get(), idle.get(), true, false);
    window.addAndMakeVisible (button);
    window.setBounds (100, 100, 200, 200);
    button.setBounds (50, 50, 100, 100);
    LAFTestUtils::showOnDesktop (window);

    // Toggleable: the flat face colour until active.
    EXPECT_EQ (GuiTestKit::colourAt (button, 50, 15), KWColours::background);

    GuiTestKit::click (button);
    EXPECT_TRUE (button.getToggleState());
    const auto on = GuiTestKit::render (button);
    EXPECT_GT (on.getPixelAt (50, 50).getRed(), 200);
    EXPECT_NE (on.getPixelAt (50, 15), KWColours::background); // the brightened gradient face

    // A second click must undo the first completely, bringing back the exact idle ink at the
    // centre.
    GuiTestKit::click (button);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (GuiTestKit::render (button).getPixelAt (50, 50), idleInk);
}

TEST (KWRoundedDrawableButton, FlatButtonOnlySwapsItsImage)
{
    GUI_TEST_REQUIRE_DISPLAY();
    const auto active = square (activeInk), idle = square (idleInk);
    KWRoundedDrawableButton button (active.get(), idle.get(), true, true);
    // Without face and glow nothing is blended over the image, so the inks can be compared
    // exactly, unlike in the tests above.
    button.flat = true;
    // The image now covers 32.5..67.5, which puts the sample at y = 30 just 2.5 pixels above it,
    // where a glow would show first.
    button.imagePercent = 35;
    button.setSize (100, 100);

    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        button.setToggleState (on, juce::dontSendNotification);
        const auto image = GuiTestKit::render (button);
        EXPECT_EQ (image.getPixelAt (50, 50), on ? activeInk : idleInk);
        EXPECT_EQ (image.getPixelAt (50, 10), KWColours::panelDark); // no face
        EXPECT_EQ (image.getPixelAt (50, 30), KWColours::panelDark); // no glow beside the image
    }
}

TEST (KWRoundedDrawableButton, TextModeDrawsTheLetterInItsStateColour)
{
    // Needs no drawings, as text mode replaces the image. The third argument is false, yet the
    // loop below still gets the active look: drawing follows the toggle state, however it was set.
    KWRoundedDrawableButton button (nullptr, nullptr, false, false);
    button.textMode = true;
    button.pressedLook = true;
    button.setSize (100, 100);

    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        GlyphRecorder recorder (image);
        juce::Graphics g (recorder);
        // Called directly with hover and down both false, so the toggle state is the only thing
        // that differs between the two passes.
        button.paintButton (g, false, false);
        EXPECT_TRUE (recorder.allGlyphsIn (on ? KWColours::text : juce::Colour (0xff5c59aa)));
        EXPECT_EQ (recorder.glyphColours.size(), 1u);
        // The letter's height is 36 % of the button's 100 pixels.
        EXPECT_NEAR (recorder.glyphHeights.front(), 36.0f, 0.01f);
        // pressedLook: the flat face colour until active.
        if (! on)
        {
            EXPECT_EQ (image.getPixelAt (50, 15), KWColours::background);
        }
    }
}

// The button acts as its own look-and-feel and has to let go of it before that part is destroyed.
// It is painted inside a window first, with null drawings, and the window is painted again
// afterwards to show that no reference to the button remains.
TEST (KWRoundedDrawableButton, DestroysWithoutUsingItsDeadLook)
{
    GUI_TEST_REQUIRE_DISPLAY();
    ScopedErrorCapture errors;
    {
        juce::Component window;
        auto button = std::make_unique<KWRoundedDrawableButton> (nullptr, nullptr, true, false);
        window.addAndMakeVisible (*button);
        window.setBounds (100, 100, 100, 100);
        button->setBounds (10, 10, 40, 40);
        LAFTestUtils::showOnDesktop (window);
        GuiTestKit::render (window);
        button.reset();
        GuiTestKit::render (window);
    }
    EXPECT_FALSE (errors.sawAssertion()) << errors.text();
}

#if JUCE_DEBUG
// The capture sees JUCE's assertion when a look-and-feel dies while a component still holds it,
// so the tests above would notice a button that forgot to let go of itself.
TEST (KWRoundedDrawableButton, ErrorCaptureSeesALookDestroyedTooEarly)
{
    ScopedErrorCapture errors;
    // Declared outside the inner scope, so it still refers to the look-and-feel when that is
    // destroyed at the closing brace, which is the very mistake the capture has to report.
    juce::Component holder;
    {
        juce::LookAndFeel_V4 laf;
        holder.setLookAndFeel (&laf);
    }
    EXPECT_TRUE (errors.sawAssertion());
}
#endif

} // namespace KWRoundedDrawableButtonTests
