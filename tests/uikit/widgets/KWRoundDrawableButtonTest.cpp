/*
 * Checks a round button that shows one of two drawings on a coloured disc. Being held down or
 * toggled on selects both the active drawing and the accent disc, and hovering alone does not.
 * Most checks set the state directly and sample a few pixels; the click and destruction tests
 * place the button in a real window. The drawings are plain squares in two strong colours, so a
 * single pixel tells which one was used and how large it was drawn.
 */
#include <gtest/gtest.h>

#include "../lookandfeel/KWButtonLAFTestUtils.h"
#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/widgets/KWRoundDrawableButton.h"

namespace KWRoundDrawableButtonTests
{
using namespace LAFTestUtils;

/** A drawing that is one solid square, so the placed image is easy to find. */
std::unique_ptr<juce::Drawable> square (juce::Colour colour)
{
    auto d = std::make_unique<juce::DrawablePath>();
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    d->setPath (p);
    d->setFill (colour);
    return d;
}

const juce::Colour activeInk { 0xffff0000 }, idleInk { 0xff00ff00 };

TEST (KWRoundDrawableButton, DiscAndImageFollowDownAndToggleState)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // The test owns the drawings and hands over plain pointers, active first. Declared before the
    // button, they outlive it.
    const auto active = square (activeInk), idle = square (idleInk);
    KWRoundDrawableButton button (active.get(), idle.get());
    button.setSize (100, 100);
    EXPECT_FALSE (button.getClickingTogglesState());
    EXPECT_EQ (&button.getLookAndFeel(), static_cast<juce::LookAndFeel*> (&button));

    const struct
    {
        const char* name;
        juce::Button::ButtonState state;
        bool on;
        juce::Colour ink, disc;
    } cases[] = {
        { "idle", juce::Button::buttonNormal, false, idleInk, KWColours::background },
        { "hover changes nothing", juce::Button::buttonOver, false, idleInk, KWColours::background },
        { "down", juce::Button::buttonDown, false, activeInk, KWColours::accent },
        { "on", juce::Button::buttonNormal, true, activeInk, KWColours::accent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setState (c.state);
        const auto image = GuiTestKit::render (button);
        EXPECT_EQ (image.getPixelAt (50, 50), c.ink);
        // The image box is 45 % of each side, centred: 27.5 .. 72.5.
        EXPECT_EQ (image.getPixelAt (29, 50), c.ink);
        EXPECT_EQ (image.getPixelAt (25, 50), c.disc);
        // The corner is about 69 pixels from the centre and the disc's radius is 50, so nothing
        // may be painted there.
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    }

    // The last case left the button on. It has to be idle again, or the samples below would show
    // the first of the two new colours instead of the second.
    button.setState (juce::Button::buttonNormal);
    button.setToggleState (false, juce::dontSendNotification);
    button.setColours (juce::Colour (0xff32305d), juce::Colour (0xff22203f));
    EXPECT_EQ (GuiTestKit::colourAt (button, 25, 50), juce::Colour (0xff22203f));
    // At 20 % the image box shrinks to 40..60. The point x = 35 was covered by the image at 45 %
    // and now shows the disc, which proves that the new size is used.
    button.imagePercent = 20;
    EXPECT_EQ (GuiTestKit::colourAt (button, 35, 50), juce::Colour (0xff22203f));
}

TEST (KWRoundDrawableButton, ClickReachesListenersWithoutToggling)
{
    GUI_TEST_REQUIRE_DISPLAY();
    const auto active = square (activeInk), idle = square (idleInk);
    juce::Component window;
    KWRoundDrawableButton button (active.get(), idle.get());
    window.addAndMakeVisible (button);
    window.setBounds (100, 100, 200, 200);
    button.setBounds (50, 50, 60, 60);
    LAFTestUtils::showOnDesktop (window);

    int clicks = 0;
    button.onClick = [&]
    { ++clicks; };
    GuiTestKit::click (button);
    EXPECT_EQ (clicks, 1);
    // The button doesn't toggle by itself, so an owner that wants an "on" look has to set the
    // toggle state.
    EXPECT_FALSE (button.getToggleState());
}

// The button is its own look-and-feel: destroying it, also with a null drawing and while painted
// into a window, must raise no JUCE assertion and touch nothing dead (under ASan).
TEST (KWRoundDrawableButton, DestroysWithoutUsingItsDeadLook)
{
    GUI_TEST_REQUIRE_DISPLAY();
    ScopedErrorCapture errors;
    {
        juce::Component window;
        // Both drawings are null, so painting has to cope with having no image at all.
        auto button = std::make_unique<KWRoundDrawableButton> (nullptr, nullptr);
        window.addAndMakeVisible (*button);
        window.setBounds (100, 100, 100, 100);
        button->setBounds (10, 10, 40, 40);
        LAFTestUtils::showOnDesktop (window);
        GuiTestKit::render (window);
        button.reset();
        // Painting the window once more after the button has gone would reveal a parent that still
        // refers to it.
        GuiTestKit::render (window);
    }
    EXPECT_FALSE (errors.sawAssertion()) << errors.text();
}

} // namespace KWRoundDrawableButtonTests
