#include <gtest/gtest.h>

#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "panels/chord/KWKeyboardPanel.h"
#include "panels/sequencer/KWSequencerMask.h"
#include "panels/sequencer/KWSequencerPanel.h"
#include "processor/KWProcessor.h"
#include "tests/uikit/widgets/WidgetTestHost.h"
#include "uikit/KWColours.h"
#include "uikit/KWIcons.h"

#include <cmath>
#include <memory>

namespace ChordCircleWithMotionTests
{
/** The whole picture drawn layer by layer, the plain way, at one angle. */
juce::Image plainDrawing (int width, int height, float angle)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    const auto W = (float) width;
    const auto H = (float) height;

    g.fillAll (KWColours::panelDark);
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (angle, W / 2.0f, H / 2.0f));
        const auto m = 0.0159f * H;
        iconRingWithGlow()->drawWithin (g, { m, m, W - 2.0f * m, H - 2.0f * m }, juce::RectanglePlacement::centred, 1.0f);
    }

    const auto D = 0.82f * H;
    const auto E = (W - D) / 2.0f;
    const auto I = (H - D) / 2.0f;
    const auto F = 0.097f * D;
    const auto S = D + 2.0f * F;
    const juce::Rectangle<float> shadow (E - F, I - F + 0.026f * D, S, S);
    g.setGradientFill (juce::ColourGradient (KWColours::black, shadow.getCentre(), KWColours::black.withAlpha (0.0f), { shadow.getX() + 0.18f * S, shadow.getY() + 0.18f * S }, true));
    g.fillEllipse (shadow);
    g.setColour (KWColours::panelDark);
    g.fillEllipse (E + 0.0008f * D, I + 0.0008f * D, 0.9984f * D, 0.9984f * D);
    const juce::Rectangle<float> rim (E - 0.0012f * D, I - 0.0012f * D, 1.0024f * D, 1.0024f * D);
    g.setGradientFill (juce::ColourGradient (KWColours::text.withAlpha ((juce::uint8) 15), 0.0f, 0.0f, KWColours::text.withAlpha ((juce::uint8) 0), 0.0f, H - 0.5f * D, false));
    g.drawRoundedRectangle (rim, 0.5f * D, 0.01f * D);
    g.setGradientFill (juce::ColourGradient (KWColours::text.withAlpha ((juce::uint8) 0), 0.0f, 0.5f * D, KWColours::text.withAlpha ((juce::uint8) 10), 0.0f, H, false));
    g.drawRoundedRectangle (rim, 0.5f * D, 0.01f * D);
    return image;
}

/** The largest difference of red, green or blue between the two pictures over an area of both. */
int largestDifference (const juce::Image& a, juce::Point<int> aOrigin, const juce::Image& b, juce::Rectangle<int> area)
{
    int largest = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x + aOrigin.x, y + aOrigin.y);
            const auto q = b.getPixelAt (x, y);
            const auto d = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()));
            largest = juce::jmax (largest, d);
        }

    return largest;
}

/** Counts its paints; lies over other components without taking their clicks. */
struct PaintProbe : juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

float angleOfLastPaint (const ChordCircleWithMotion& circle) { return (float) (circle.getFrameCounter() - 1) * 0.04f; }

TEST (ChordCircleWithMotion, AFrameRepaintsOnlyTheBandWhereTheRingShows)
{
    for (const auto side : { 300, 245, 120 })
    {
        SCOPED_TRACE (side);
        ChordCircleWithMotion circle;
        circle.setSize (side, side);
        const auto H = (float) side;
        const auto& region = circle.getFrameRegion();
        ASSERT_FALSE (region.isEmpty());

        // The chord name in the middle of the disc (placed as the sequencer's cover places it).
        const auto dx = (int) (0.2 * side);
        const auto dy = (int) (0.3 * side);
        const juce::Rectangle<int> name (dx, dy, side - 2 * dx, side - 2 * dy);
        const auto centre = circle.getLocalBounds().getCentre();
        const auto limit = juce::roundToInt (0.97f * H);
        juce::int64 area = 0;

        for (const auto& r : region)
        {
            EXPECT_TRUE (circle.getLocalBounds().contains (r)) << r.toString();
            EXPECT_LE (r.getBottom(), limit) << r.toString();
            EXPECT_FALSE (r.intersects (name)) << r.toString();
            area += (juce::int64) r.getWidth() * r.getHeight();
        }

        EXPECT_FALSE (region.containsPoint (centre));
        // Few rectangles rather than the tightest fit: each costs the window a transfer.
        EXPECT_LT (region.getNumRectangles(), 20);
        EXPECT_LT ((double) area, 0.5 * side * side) << "far less than the whole square";

        // Every pixel where the turning ring can show between the disc and its outer edge.
        const auto inner = 0.4992f * 0.82f * H + 1.0f;
        const auto outer = ChordCircleWithMotion::ringOuterRadius * (H - 2.0f * 0.0159f * H);

        for (int a = 0; a < 360; a += 2)
            for (auto r = inner; r <= outer; r += 1.0f)
            {
                const auto x = (int) std::floor (H / 2.0f + r * std::cos ((float) a * 0.0174533f));
                const auto y = (int) std::floor (H / 2.0f + r * std::sin ((float) a * 0.0174533f));

                if (y < limit)
                {
                    ASSERT_TRUE (region.containsPoint ({ x, y })) << "angle " << a << " radius " << r;
                }
            }
    }
}

TEST (ChordCircleWithMotion, FramesRideOnTheWindowsVerticalBlankAndOnATimerOffIt)
{
    GUI_TEST_REQUIRE_DISPLAY();
    ChordCircleWithMotion circle;
    circle.setBounds (0, 0, 300, 300);
    EXPECT_TRUE (circle.isAnimating());
    EXPECT_FALSE (circle.isOnVBlank());
    EXPECT_TRUE (circle.isFrameTimerRunning()) << "on no window its own timer paces the frames";

    {
        WidgetTestHost host (400, 400);
        host.show (circle, { 50, 50, 300, 300 });
        EXPECT_TRUE (circle.isOnVBlank());
        EXPECT_FALSE (circle.isFrameTimerRunning()) << "on a window the vertical blank does";
        const auto start = circle.getFrameCounter();
        ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                            { return circle.getFrameCounter() > start + 4; }))
            << "and the ring turns";

        circle.setEnabled (false);
        EXPECT_FALSE (circle.isAnimating());
        EXPECT_FALSE (circle.isFrameTimerRunning());
        const auto stopped = circle.getFrameCounter();
        GuiTestKit::pumpBriefly();
        EXPECT_EQ (circle.getFrameCounter(), stopped) << "disabled, it stands still";
        circle.setEnabled (true);
        EXPECT_TRUE (circle.isAnimating());
        EXPECT_FALSE (circle.isFrameTimerRunning());

        host.removeChildComponent (&circle);
    }

    EXPECT_FALSE (circle.isOnVBlank());
    EXPECT_TRUE (circle.isFrameTimerRunning()) << "off the window its timer takes over again";
}

TEST (ChordCircleWithMotion, FrameScheduleKeepsTheMeanPeriodOnLateCallbacks)
{
    constexpr auto period = (double) ChordCircleWithMotion::framePeriod;

    struct Case
    {
        const char* name;
        double callbackPeriod;
    };

    // The fallback refresh of a display with no known rate, and the common ones.
    for (const auto& c : { Case { "100 Hz", 10.0 }, Case { "60 Hz", 1000.0 / 60.0 }, Case { "144 Hz", 1000.0 / 144.0 } })
    {
        SCOPED_TRACE (c.name);
        ChordCircleWithMotion::FrameSchedule schedule;
        schedule.start (0.0);
        int frames = 0;
        double first = -1.0, last = 0.0;

        for (double now = c.callbackPeriod; now <= 1000.0 * period + 0.5; now += c.callbackPeriod)
        {
            if (schedule.takeDue (now))
            {
                ++frames;
                first = first < 0.0 ? now : first;
                last = now;
                EXPECT_LT (now - schedule.getDue() + period, c.callbackPeriod + 1.0e-6) << "never more than one callback late";
            }
        }

        EXPECT_NEAR (frames, 1000, 1) << "one frame per period";
        EXPECT_NEAR ((last - first) / (frames - 1), period, 0.05) << "the mean period is the frame period";
    }

    // A callback a whole second late gives one frame, not a burst, and the count starts afresh.
    ChordCircleWithMotion::FrameSchedule schedule;
    schedule.start (0.0);
    EXPECT_FALSE (schedule.takeDue (period - 1.0));
    EXPECT_TRUE (schedule.takeDue (period + 9.0));
    EXPECT_DOUBLE_EQ (schedule.getDue(), 2.0 * period) << "from the due time, not the late one";
    EXPECT_TRUE (schedule.takeDue (1000.0));
    EXPECT_FALSE (schedule.takeDue (1001.0));
    EXPECT_DOUBLE_EQ (schedule.getDue(), 1000.0 + period);
}

TEST (ChordCircleWithMotion, FramesLeaveTheChordNameAndTheKeyboardStripAlone)
{
    GUI_TEST_REQUIRE_DISPLAY();
    GuiTestKit::TestEditor t;
    auto& view = t.mainView();
    auto& mask = view.getSequencerPanel().getSequencerMask();
    auto& circle = mask.getCircle();
    ASSERT_TRUE (circle.isAnimating()) << "the sequencer is off";

    PaintProbe overName, overKeyboard, belowCover;
    mask.addAndMakeVisible (overName);
    overName.setBounds (mask.getNameDisplay().getBounds());
    // The sequencer's own controls under the cover, represented by a probe at the back.
    auto& panel = view.getSequencerPanel();
    panel.addAndMakeVisible (belowCover, 0);
    belowCover.setBounds (panel.getLocalArea (&mask, circle.getBounds()).getIntersection (panel.getLocalBounds()));
    view.addAndMakeVisible (overKeyboard);
    overKeyboard.setBounds (view.getKeyboardPanel().getBounds());
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return overName.paints > 0 && overKeyboard.paints > 0; }));
    ASSERT_TRUE (view.getKeyboardPanel().getBounds().intersects (view.getLocalArea (&mask, circle.getBounds()))) << "the keyboard strip overlaps the ring's square";

    // The keyboard's top edge is where the frames end.
    EXPECT_EQ (circle.getFrameRegion().getBounds().getBottom(), circle.getLocalPoint (&view, view.getKeyboardPanel().getPosition()).y);

    // Past the first full paints, frames alone.
    const auto settled = circle.getFrameCounter() + 2;
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return circle.getFrameCounter() > settled; }));
    overName.paints = overKeyboard.paints = belowCover.paints = 0;
    const auto start = circle.getFrameCounter();
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return circle.getFrameCounter() > start + 8; }));
    // A frame that reached them would paint them every time; a paint of their own (the name's
    // fade, a late layout on a slow build) may still come once.
    EXPECT_LE (overName.paints, 2);
    EXPECT_LE (overKeyboard.paints, 2);
    EXPECT_LE (belowCover.paints, 2);

    // Without the cover the controls below paint as ever.
    using KWWriteFlags::notifyOnly;
    t.manager().sequencer.enabled.setValue (true, notifyOnly);
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return belowCover.paints > 0; }));

    mask.removeChildComponent (&overName);
    view.removeChildComponent (&overKeyboard);
    panel.removeChildComponent (&belowCover);
}

TEST (ChordCircleWithMotion, FramePicturesMatchThePlainDrawing)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto& size : { juce::Point<int> (1000, 300), juce::Point<int> (600, 173) })
    {
        SCOPED_TRACE (size.toString());
        KWProcessor processor;
        WidgetTestHost host { size.x, size.y };
        KWSequencerMask mask (processor.manager);
        host.show (mask, { 0, 0, size.x, size.y });
        auto& circle = mask.getCircle();
        const auto bounds = circle.getBounds();
        // The part of the ring's square inside the cover, in the circle's own coordinates.
        const auto seen = circle.getLocalArea (&mask, mask.getLocalBounds()).getIntersection (circle.getLocalBounds());
        // The rows the frames leave out (under the keyboard strip in the editor) keep the outer
        // fringe of the ring's first paint: only a faint difference there.
        const auto framed = seen.withBottom (circle.getFrameRegion().getBounds().getBottom());

        for (const auto frames : { 4, 40 })
        {
            SCOPED_TRACE (frames);
            ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                                { return circle.getFrameCounter() > frames; }));
            const auto picture = GuiTestKit::render (mask);
            const auto expected = plainDrawing (bounds.getWidth(), bounds.getHeight(), angleOfLastPaint (circle));
            EXPECT_LE (largestDifference (picture, bounds.getPosition(), expected, framed), 2);
            EXPECT_LE (largestDifference (picture, bounds.getPosition(), expected, seen), 12);
        }

        // Enabled again, the ring starts from angle 0 with a whole new picture.
        mask.setEnabled (false);
        mask.setEnabled (true);
        const auto restarted = GuiTestKit::render (mask);
        EXPECT_EQ (circle.getFrameCounter(), 1);
        EXPECT_LE (largestDifference (restarted, bounds.getPosition(), plainDrawing (bounds.getWidth(), bounds.getHeight(), 0.0f), seen), 2);
        host.removeChildComponent (&mask);
    }
}

} // namespace ChordCircleWithMotionTests
