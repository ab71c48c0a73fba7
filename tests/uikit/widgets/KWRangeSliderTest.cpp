/*
 * Checks a slider with two thumbs whose middle part can be dragged as a whole. Where the press
 * lands decides the gesture: close to a thumb moves that thumb, elsewhere between the thumbs moves
 * both, and outside does nothing. A recorder turns each callback into a short text with the range
 * at that moment, so the tests can check the order, number and content of the notices together.
 * The positions are given in slider values and converted to pixels by the fixture.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "tests/uikit/widgets/WidgetTestHost.h"
#include "uikit/widgets/KWRangeSlider.h"

#include <string>
#include <vector>

namespace KWRangeSliderTests
{
using Calls = std::vector<std::string>;

struct Recorder : KWRangeSlider::RangeSliderListener
{
    void rangeSliderDragStarted (KWRangeSlider* s) override { calls.push_back ("started " + range (*s)); }
    void rangeSliderValuesChanged (KWRangeSlider* s) override { calls.push_back ("changed " + range (*s)); }
    void rangeSliderDoubleClicked (KWRangeSlider*) override { calls.push_back ("double"); }

    static std::string range (const KWRangeSlider& s)
    {
        // The cast drops nothing here, because the fixture's slider moves in whole steps.
        return std::to_string ((int) s.getMinValue()) + ".." + std::to_string ((int) s.getMaxValue());
    }

    size_t count (const std::string& prefix) const
    {
        size_t n = 0;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: "started" counts "started 4..11" whatever range follows.
        for (const auto& c : calls)
            n += c.rfind (prefix, 0) == 0 ? 1u : 0u;
        return n;
    }

    Calls calls;
};

/** A 0..31 track of 320 × 20 pixels: the catch distance is 20 pixels. */
struct Fixture
{
    Fixture (int minValue, int maxValue)
    {
        // The track's range comes first, because JUCE limits the thumb values to the range in
        // force when they are set.
        slider.setRange (0.0, 31.0, 1.0);
        slider.setMinAndMaxValues (minValue, maxValue, juce::dontSendNotification);
        // Added after the initial values, so the recorder starts empty and holds only what the
        // test's own gestures cause.
        slider.addListener (&recorder);
        host.show (slider, { 20, 20, 320, 20 });
    }

    /** The middle of value v's cell on the track. */
    static juce::Point<float> at (float v) { return { (v + 0.5f) * 320.0f / 31.0f, 10.0f }; }

    std::string values() const { return Recorder::range (slider); }

    WidgetTestHost host { 360, 60 };
    KWRangeSlider slider;
    Recorder recorder;
};

TEST (KWRangeSlider, RangeDragKeepsItsWidthAtBothEnds)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f (4, 11);

    // The drag covers 22 values, which would take 4..11 to 26..33. The shift is cut to 20 so that
    // both ends stop together; limiting each end by itself would shrink the range to 26..31.
    GuiTestKit::drag (f.slider, Fixture::at (8.0f), Fixture::at (30.0f));
    EXPECT_EQ (f.values(), "24..31") << "held at the end, width 7 kept";
    EXPECT_EQ (f.recorder.calls.front(), "started 4..11") << "before the first change";
    EXPECT_EQ (f.recorder.count ("started"), 1u);
    EXPECT_EQ (f.recorder.count ("changed"), 8u) << "one per drag event";
    EXPECT_EQ (f.recorder.calls.back(), "changed 24..31");

    f.recorder.calls.clear();
    // The target lies left of the slider, so the mouse leaves the track and the range still has to
    // stop at 0.
    GuiTestKit::drag (f.slider, Fixture::at (27.0f), { -15.0f, 10.0f });
    EXPECT_EQ (f.values(), "0..7") << "held at the start, width kept";
    EXPECT_EQ (f.recorder.calls.front(), "started 24..31") << "every gesture starts anew";
    EXPECT_EQ (f.recorder.count ("started"), 1u);
}

TEST (KWRangeSlider, RangeCoveringTheTrackDoesNotMove)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f (0, 31);
    GuiTestKit::drag (f.slider, Fixture::at (15.0f), Fixture::at (20.0f));
    EXPECT_EQ (f.values(), "0..31");
    // With no room to move, the gesture must not even announce a start, or an owner would prepare
    // for a change that never comes.
    EXPECT_TRUE (f.recorder.calls.empty());
}

TEST (KWRangeSlider, PressNearAThumbDragsThatThumbEvenInsideTheRange)
{
    GUI_TEST_REQUIRE_DISPLAY();

    const struct
    {
        const char* name;
        float pressValue;
        float toValue;
        bool movesMax;
    } cases[] = {
        { "inside, within the catch distance of the maximum", 9.6f, 20.0f, true },
        { "outside, just left of the minimum", 2.5f, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f (4, 11);
        GuiTestKit::drag (f.slider, Fixture::at (c.pressValue), Fixture::at (c.toValue));

        if (c.movesMax)
        {
            EXPECT_EQ ((int) f.slider.getMinValue(), 4);
            EXPECT_GT ((int) f.slider.getMaxValue(), 11);
        }
        else
        {
            EXPECT_LT ((int) f.slider.getMinValue(), 4);
            EXPECT_EQ ((int) f.slider.getMaxValue(), 11);
        }

        // The press itself already moves the thumb to the mouse, as the framework slider does;
        // the owner's model changes only from the first drag event on.
        EXPECT_EQ (f.recorder.calls.front().rfind ("started", 0), 0u);
        EXPECT_EQ (f.recorder.count ("started"), 1u);
        EXPECT_EQ (f.recorder.count ("changed"), 8u);
    }
}

TEST (KWRangeSlider, PressAwayFromRangeAndThumbsDoesNothing)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f (4, 11);
    GuiTestKit::drag (f.slider, Fixture::at (25.0f), Fixture::at (15.0f));
    EXPECT_EQ (f.values(), "4..11") << "no thumb jumps to the press";
    EXPECT_TRUE (f.recorder.calls.empty());
}

TEST (KWRangeSlider, DoubleClickAnywhereIsTheResetGesture)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // The three places are the body of the range, the empty track and a thumb, which react
    // differently to a drag but alike to a double click.
    for (const auto v : { 8.0f, 25.0f, 11.0f })
    {
        SCOPED_TRACE (v);
        Fixture f (4, 11);
        GuiTestKit::doubleClick (f.slider, Fixture::at (v));
        EXPECT_EQ (f.recorder.count ("double"), 1u);
        EXPECT_EQ (f.recorder.count ("started"), 0u) << "no drag without movement";
    }
}

TEST (KWRangeSlider, CursorShowsTheThumbsCatchArea)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f (4, 11);

    GuiTestKit::mouseMove (f.slider, Fixture::at (7.5f));
    EXPECT_TRUE (f.slider.getMouseCursor() == juce::MouseCursor::NormalCursor);
    GuiTestKit::mouseMove (f.slider, Fixture::at (11.2f));
    EXPECT_TRUE (f.slider.getMouseCursor() == juce::MouseCursor::LeftRightResizeCursor);
    GuiTestKit::mouseMove (f.slider, Fixture::at (3.8f));
    EXPECT_TRUE (f.slider.getMouseCursor() == juce::MouseCursor::LeftRightResizeCursor);
    // The slider covers y from 20 to 40 in the host, so y = 55 is outside it. The cursor was the
    // resize one just before, which makes this a real check of the reset.
    GuiTestKit::mouseMove (f.host, { 200.0f, 55.0f });
    EXPECT_TRUE (f.slider.getMouseCursor() == juce::MouseCursor::NormalCursor) << "leaving resets it";
}

TEST (KWRangeSlider, DisabledSliderIgnoresTheMouse)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f (4, 11);
    f.slider.setEnabled (false);

    GuiTestKit::mouseMove (f.slider, Fixture::at (7.5f));
    // The same position gives an enabled slider the resize cursor, so the normal cursor here is
    // due to the disabled state. The drags below then try a thumb and the range body in turn.
    GuiTestKit::mouseMove (f.slider, Fixture::at (11.2f));
    EXPECT_TRUE (f.slider.getMouseCursor() == juce::MouseCursor::NormalCursor);
    GuiTestKit::drag (f.slider, Fixture::at (11.0f), Fixture::at (20.0f));
    GuiTestKit::drag (f.slider, Fixture::at (8.0f), Fixture::at (20.0f));
    GuiTestKit::doubleClick (f.slider, Fixture::at (8.0f));
    EXPECT_EQ (f.values(), "4..11");
    EXPECT_TRUE (f.recorder.calls.empty());
}

} // namespace KWRangeSliderTests
