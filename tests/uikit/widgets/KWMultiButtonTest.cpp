/*
 * Checks a row of two or three linked buttons that acts as one selector. A click passes through a
 * button to the widget, which moves the selection, updates the toggle states and tells its
 * listeners; setting the index from code takes the same path without the last step. Tests that
 * need real mouse input put the widget in a desktop window, while others call the widget's own
 * handlers directly. The widget is also the look-and-feel of its buttons, so layout, drawing and
 * destruction are tested together.
 */
#include <gtest/gtest.h>

#include "../lookandfeel/KWButtonLAFTestUtils.h"
#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/widgets/KWMultiButton.h"

#include <utility>
#include <vector>

namespace KWMultiButtonTests
{
using namespace LAFTestUtils;

// Stores the source and index of each call in order, so a test can check both how often the widget
// notified and what it reported.
template <int N>
struct Recorder : KWMultiButton<N>::Listener
{
    void multiButtonChanged (KWMultiButton<N>* source, int index) override { calls.emplace_back (source, index); }
    std::vector<std::pair<KWMultiButton<N>*, int>> calls;
};

/** A widget on its own window, so clicks arrive through the peer as a user's do. */
template <int N>
struct OnScreen
{
    // The widget is laid out before the window is shown, so its buttons have their final bounds by
    // the time a test clicks them.
    explicit OnScreen (const std::array<const char*, (size_t) N>& labels)
        : widget (labels)
    {
        window.addAndMakeVisible (widget);
        window.setBounds (100, 100, 400, 100);
        widget.setBounds (20, 20, 300, 50);
        LAFTestUtils::showOnDesktop (window);
    }

    // Declared before the widget, so the widget is destroyed first, while its parent window still
    // exists.
    juce::Component window;
    KWMultiButton<N> widget;
};

std::vector<bool> toggles (KWMultiButton<3>& w)
{
    return { w.getButton (0).getToggleState(), w.getButton (1).getToggleState(), w.getButton (2).getToggleState() };
}

TEST (KWMultiButton, ClickSelectsAndNotifiesEveryTimeEvenTheSameIndex)
{
    GUI_TEST_REQUIRE_DISPLAY();
    OnScreen<3> s ({ "-12", "0", "+12" });
    auto& w = s.widget;
    Recorder<3> listener;
    w.addListener (&listener);
    // A second registration of the same listener must have no effect: two clicks later give two
    // recorded calls, where a double entry would give four.
    w.addListener (&listener); // once only

    EXPECT_EQ (w.getSelectedIndex(), 0);
    EXPECT_EQ (toggles (w), (std::vector<bool> { true, false, false }));

    GuiTestKit::click (w.getButton (2));
    EXPECT_EQ (w.getSelectedIndex(), 2);
    EXPECT_EQ (toggles (w), (std::vector<bool> { false, false, true }));

    GuiTestKit::click (w.getButton (2)); // the selected one again
    EXPECT_EQ (toggles (w), (std::vector<bool> { false, false, true }));

    ASSERT_EQ (listener.calls.size(), 2u);
    EXPECT_EQ (listener.calls[0], std::make_pair (&w, 2));
    EXPECT_EQ (listener.calls[1], std::make_pair (&w, 2));
}

// With cycling on, a click means "go to the next one", whichever button it hits. Each click here
// lands on the segment already selected, which would change nothing in the normal mode, so the
// indices 1, 0, 1 can come only from cycling.
TEST (KWMultiButton, CycleOnClickAlternatesWhicheverSegmentIsClicked)
{
    GUI_TEST_REQUIRE_DISPLAY();
    OnScreen<2> s ({ "OFF", "ON" });
    auto& w = s.widget;
    w.setCycleOnClick (true);
    Recorder<2> listener;
    w.addListener (&listener);

    GuiTestKit::click (w.getButton (0)); // "OFF" while "OFF": selects "ON"
    EXPECT_EQ (w.getSelectedIndex(), 1);
    GuiTestKit::click (w.getButton (1)); // "ON" while "ON": selects "OFF"
    EXPECT_EQ (w.getSelectedIndex(), 0);
    GuiTestKit::click (w.getButton (0));
    EXPECT_EQ (w.getSelectedIndex(), 1);
    EXPECT_TRUE (w.getButton (1).getToggleState());
    EXPECT_FALSE (w.getButton (0).getToggleState());

    ASSERT_EQ (listener.calls.size(), 3u);
    EXPECT_EQ (listener.calls[2].second, 1);
}

TEST (KWMultiButton, SetSelectedIndexNeverNotifiesAndMovesTheCycleBase)
{
    KWMultiButton<2> w ({ "PROG", "RAND" });
    w.setSize (200, 40);
    Recorder<2> listener;
    w.addListener (&listener);

    w.setSelectedIndex (1);
    EXPECT_TRUE (w.getButton (1).getToggleState());
    EXPECT_FALSE (w.getButton (0).getToggleState());
    EXPECT_TRUE (listener.calls.empty());

    w.setCycleOnClick (true);
    // Starting from index 1, which was set by code, the cycle wraps to 0. This shows that
    // setSelectedIndex moves the same position that clicks advance.
    w.buttonClicked (&w.getButton (1)); // as a click message would
    EXPECT_EQ (w.getSelectedIndex(), 0);

    // A selection from outside the range selects nothing; a cycle then restarts at the first.
    w.setSelectedIndex (5);
    EXPECT_FALSE (w.getButton (0).getToggleState());
    EXPECT_FALSE (w.getButton (1).getToggleState());
    w.buttonClicked (&w.getButton (0));
    EXPECT_EQ (w.getSelectedIndex(), 0);
    // The two calls come from the two buttonClicked lines; neither setSelectedIndex call added
    // one, not even the one with an index out of range.
    EXPECT_TRUE (listener.calls.size() == 2u);
}

TEST (KWMultiButton, LayoutSpreadsButtonsOfTheGivenWidthInsideTheMargin)
{
    KWMultiButton<3> three ({ "-12", "0", "+12" });
    // Setting the size is what triggers the layout. The inner width is 290, three buttons take
    // 225, and the remaining 65 is split into two gaps of 32.5, which puts the middle button's
    // centre at 150. Its left edge falls on half a pixel, hence the tolerance of 1 in the checks.
    three.setSize (300, 50);
    // Margin 5 px; width 25 % = 75 px; space between.
    EXPECT_EQ (three.getButton (0).getBounds(), juce::Rectangle<int> (5, 5, 75, 40));
    EXPECT_NEAR (three.getButton (1).getBounds().getCentreX(), 150, 1);
    EXPECT_NEAR (three.getButton (1).getWidth(), 75, 1);
    EXPECT_EQ (three.getButton (2).getRight(), 295);
    EXPECT_NEAR (three.getButton (2).getWidth(), 75, 1);

    KWMultiButton<2> two ({ "OFF", "ON" });
    // Set before the size, so the layout below already uses it. Two buttons of 50 % would need 200
    // pixels, but the margins of 4 leave 192, so each gets 96.
    two.setButtonWidthPercent (50);
    two.setSize (200, 40);
    // Two halves do not fit inside the margin: they shrink alike to fill it.
    EXPECT_EQ (two.getButton (0).getBounds(), juce::Rectangle<int> (4, 4, 96, 32));
    EXPECT_EQ (two.getButton (1).getBounds(), juce::Rectangle<int> (100, 4, 96, 32));
    EXPECT_EQ (&two.getButton (0).getLookAndFeel(), static_cast<juce::LookAndFeel*> (&two));
}

TEST (KWMultiButton, TwoButtonFormIsOutlinedThreeButtonFormPlain)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // Empty labels keep text out of the image, so the sampled pixels show nothing but strip,
    // outline and highlight.
    KWMultiButton<2> two ({ "", "" });
    two.setSize (200, 40);
    KWMultiButton<3> three ({ "", "", "" });
    three.setSize (300, 40);
    EXPECT_TRUE (two.isOutlined());
    EXPECT_FALSE (three.isOutlined());

    const auto twoImage = GuiTestKit::render (two);
    const auto threeImage = GuiTestKit::render (three);
    const juce::Colour strip (0xff272549);

    // The outline runs 2 px inside the top edge (5 % of the height) of the two-button strip only.
    EXPECT_FALSE (near (twoImage.getPixelAt (150, 2), strip, 8));
    EXPECT_TRUE (near (threeImage.getPixelAt (150, 2), strip, 2));

    // Highlight: outlined style covers the selected bounds (x 4 .. 54); plain style only its
    // middle 80 % (first button 4 .. 79 → 11.5 .. 71.5).
    EXPECT_TRUE (near (twoImage.getPixelAt (8, 20), KWColours::accent, 12));
    EXPECT_TRUE (near (threeImage.getPixelAt (8, 20), strip, 2));
    EXPECT_TRUE (near (threeImage.getPixelAt (40, 20), KWColours::accent, 12));
    EXPECT_TRUE (near (threeImage.getPixelAt (150, 20), strip, 2)); // the unselected middle
}

TEST (KWMultiButton, TextColourAndHeightFollowTheSelection)
{
    KWMultiButton<3> w ({ "-12", "0", "+12" });
    // The percentage refers to the whole widget: 30 % of 50 is 15. Taken from a button's height of
    // 40 it would be 12, and the height check below would fail.
    w.setFontHeightPercent (30.0f);
    w.setSize (300, 50);
    w.setSelectedIndex (1);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        auto& b = w.getButton (i);
        juce::Image image (juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
        // Drawing goes through a recording context, so the test can read glyph colours and heights
        // directly instead of guessing them from smoothed pixels.
        GlyphRecorder recorder (image);
        juce::Graphics g (recorder);
        w.drawButtonText (g, b, false, false);
        EXPECT_TRUE (recorder.allGlyphsIn (i == 1 ? KWColours::text : KWColours::textDim));
        EXPECT_NEAR (recorder.glyphHeights.front(), 15.0f, 0.01f); // of the widget's height
    }
}

// JUCE asserts in debug builds when a look-and-feel is destroyed while a component still uses it.
// As the widget is the look of its own buttons, it must detach them before that part of it goes
// away. Both forms are rendered first, so the look has been in use, and the capture outlives both
// scopes to see what destruction raises.
TEST (KWMultiButton, DestroysWithoutUsingItsDeadLook)
{
    GUI_TEST_REQUIRE_DISPLAY();
    ScopedErrorCapture errors;
    {
        // The array type is spelled out because make_unique can't deduce a type from a bare braced
        // list.
        auto s = std::make_unique<OnScreen<2>> (std::array<const char*, 2> { "OFF", "ON" });
        GuiTestKit::render (s->window);
        s.reset();
    }
    {
        auto w = std::make_unique<KWMultiButton<3>> (std::array<const char*, 3> { "-12", "0", "+12" });
        w->setSize (300, 40);
        GuiTestKit::render (*w);
        w.reset();
    }
    EXPECT_FALSE (errors.sawAssertion()) << errors.text();
}

} // namespace KWMultiButtonTests
