#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWRecognizerButtonLAF.h"
#include "uikit/lookandfeel/LookAndFeelProbes.h"

#include <chrono>
#include <future>
#include <optional>
#include <thread>

namespace KWRecognizerButtonLAFTests
{
using namespace LookAndFeelProbes;

/** The number of separate pieces (sub-paths) of a path. */
int countSubPaths (const juce::Path& p)
{
    int n = 0;
    juce::Path::Iterator it (p);
    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            ++n;
    return n;
}

/** The dashed outline of a w × h button, made on a thread of its own so that a dashing that never
    ends fails the test instead of hanging the run. An empty optional when it did not finish.
*/
std::optional<juce::Path> dashedWithin (int w, int h, std::chrono::seconds limit = std::chrono::seconds (20))
{
    std::packaged_task<juce::Path()> task ([w, h]
                                           { return KWRecognizerButtonLAF::dashedOutline (w, h); });
    auto result = task.get_future();
    std::thread (std::move (task)).detach();

    if (result.wait_for (limit) != std::future_status::ready)
        return std::nullopt;

    return result.get();
}

struct DropArea
{
    KWRecognizerButtonLAF laf;
    juce::TextButton button { "drop here" };

    DropArea (int w, int h)
    {
        button.setLookAndFeel (&laf);
        button.setBounds (0, 0, w, h);
    }

    ~DropArea() { button.setLookAndFeel (nullptr); }
};

TEST (KWRecognizerButtonLAF, OutlineHasOneHundredDashesAtEverySize)
{
    const struct
    {
        int w, h;
    } sizes[] = { { 400, 300 }, { 1024, 691 }, { 57, 23 }, { 6, 6 }, { 5, 40 }, { 3000, 9 }, { 4096, 2304 }, { 333, 777 } };

    for (const auto& s : sizes)
    {
        SCOPED_TRACE (juce::String (s.w) + " x " + juce::String (s.h));
        const auto dashed = dashedWithin (s.w, s.h);
        ASSERT_TRUE (dashed.has_value()) << "dashing did not finish";
        EXPECT_EQ (countSubPaths (*dashed), KWRecognizerButtonLAF::numDashes);

        // The dashes run round the area 2 pixels in from the edges, half a line width either side.
        const auto bounds = dashed->getBounds();
        EXPECT_NEAR (bounds.getX(), 1.5f, 0.6f);
        EXPECT_NEAR (bounds.getY(), 1.5f, 0.6f);
        EXPECT_NEAR (bounds.getRight(), (float) s.w - 1.5f, 0.6f);
        EXPECT_NEAR (bounds.getBottom(), (float) s.h - 1.5f, 0.6f);
    }
}

TEST (KWRecognizerButtonLAF, ZeroLengthOrFlatOutlineDrawsNothingAndReturns)
{
    // Areas of 4 pixels or less either way leave nothing to dash; asking the framework for dashes
    // of length zero would never return.
    const struct
    {
        int w, h;
    } sizes[] = { { 0, 0 }, { 4, 4 }, { 3, 2 }, { 4, 300 }, { 300, 4 }, { -10, 50 }, { 2, 0 } };

    for (const auto& s : sizes)
    {
        SCOPED_TRACE (juce::String (s.w) + " x " + juce::String (s.h));
        const auto dashed = dashedWithin (s.w, s.h);
        ASSERT_TRUE (dashed.has_value()) << "dashing did not finish";
        EXPECT_TRUE (dashed->isEmpty());
    }
}

TEST (KWRecognizerButtonLAF, TinyButtonPaintsWithoutHanging)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto side : { 1, 3, 4, 5 })
    {
        SCOPED_TRACE (side);
        DropArea area (side, side);
        area.button.setState (juce::Button::buttonDown);
        EXPECT_TRUE (GuiTestKit::render (area.button).isValid());
    }
}

TEST (KWRecognizerButtonLAF, PlusSignAndPressedAndDisabledFaces)
{
    GUI_TEST_REQUIRE_DISPLAY();

    const auto pressedFill = KWColours::background.darker (0.1f);
    const auto pressedLine = KWColours::textDim.darker (0.1f);

    const struct
    {
        const char* name;
        bool down;
        bool enabled;
        bool parentEnabled;
        juce::Colour line;
        bool filled;
    } cases[] = {
        { "normal", false, true, true, KWColours::textDim, false },
        { "pressed", true, true, true, pressedLine, true },
        { "disabled", false, false, true, KWColours::textDim.withAlpha (0.5f), false },
        { "inside a disabled parent", false, true, false, KWColours::textDim.withAlpha (0.5f), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component parent;
        DropArea area (404, 304);
        parent.setBounds (0, 0, 404, 304);
        parent.addAndMakeVisible (area.button);
        area.button.setEnabled (c.enabled);
        parent.setEnabled (c.parentEnabled);
        area.button.setState (c.down ? juce::Button::buttonDown : juce::Button::buttonNormal);

        const auto image = GuiTestKit::render (area.button);

        // The area R is (2, 2, 400, 300): the plus sign's bars are 4 x 60 and 80 x 3, centred.
        EXPECT_TRUE (colourIs (image, 202, 152, c.line, 2));
        EXPECT_TRUE (colourIs (image, 202, 152 - 25, c.line, 2));
        EXPECT_TRUE (colourIs (image, 202, 152 + 25, c.line, 2));
        EXPECT_TRUE (colourIs (image, 202 - 35, 152, c.line, 2));
        EXPECT_TRUE (colourIs (image, 202 + 35, 152, c.line, 2));

        const auto inside = c.filled ? pressedFill : juce::Colours::transparentBlack;
        EXPECT_TRUE (colourIs (image, 202, 152 - 35, inside, 2));
        EXPECT_TRUE (colourIs (image, 202 - 45, 152, inside, 2));
        EXPECT_TRUE (colourIs (image, 100, 80, inside, 2));

        // Outside R nothing is drawn, pressed or not.
        EXPECT_EQ (image.getPixelAt (0, 150).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (403, 150).getAlpha(), 0);

        // The button's text is never drawn.
        EXPECT_TRUE (textOf (area.button).empty());

        parent.removeChildComponent (&area.button);
    }
}

TEST (KWRecognizerButtonLAF, CornerRadiusIsATenthOfTheHeightAtMostHalfASide)
{
    const struct
    {
        int w, h;
        float radius;
    } cases[] = { { 404, 304, 30.0f }, { 24, 304, 10.0f }, { 404, 14, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        juce::Path expected;
        expected.addRoundedRectangle (KWRecognizerButtonLAF::outlineArea (c.w, c.h).toFloat(), c.radius);
        EXPECT_TRUE (KWRecognizerButtonLAF::outlinePath (c.w, c.h) == expected);
    }
}

} // namespace KWRecognizerButtonLAFTests
