/*
 * Checks the cover that lies over the sequencer: where it paints, that it takes clicks, and how
 * the chord name and the turning ring move in time. The tests write a chord into the processor's
 * model through the Fixture, then pump messages until the label's opacity or the ring's frame
 * counter reaches the wanted state. The label's text follows the model at once, while its opacity
 * changes only on ticks, so text is checked straight after a write and opacity after pumping.
 * Enabling or disabling the mask governs both the name's ticks and the ring.
 */
#include <gtest/gtest.h>

#include "core/KWChordNaming.h"
#include "helpers/GuiTestKit.h"
#include "helpers/PatternChords.h"
#include "panels/sequencer/KWSequencerMask.h"
#include "processor/KWProcessor.h"
#include "tests/uikit/widgets/WidgetTestHost.h"
#include "uikit/KWColours.h"

#include <vector>

namespace KWSequencerMaskTests
{
using KWWriteFlags::notifyOnly;

using PatternChords::minorTriad;

/** The sequencer's cover, 1000 x 300, on a processor's model. */
struct Fixture
{
    Fixture()
    {
        mask = std::make_unique<KWSequencerMask> (processor.manager);
        host.show (*mask, { 0, 0, 1000, 300 });
        // Waits until the mask is really on screen, so that the tests start from a visible cover.
        GuiTestKit::pumpUntil ([this]
                               { return mask->isShowing(); });
    }

    // The mask goes first, while the host that shows it and the processor whose manager it was
    // given still exist.
    ~Fixture() { mask.reset(); }

    ChordNameVisualizer& display() { return mask->getNameDisplay(); }
    // The name's opacity is carried by the alpha of the label's text colour, from 0 for hidden to
    // 255 for full.
    int alpha() { return display().getLabel().findColour (juce::Label::textColourId).getAlpha(); }
    // Stopping writes the same triad with the flag off, so the chord itself stays in the model
    // while its name fades.
    void play (bool sounding) { processor.manager.renderer.playedChord.setValue ({ sounding, minorTriad() }, notifyOnly); }

    /** Pumps until the name is gone, recording each new opacity on the way; false on a timeout. */
    bool recordFadeOut (std::vector<int>& seen)
    {
        return GuiTestKit::pumpUntil ([&]
                                      {
                                          // Polls may see the same opacity several times, so only
                                          // changes are stored. Storing comes before the test for
                                          // 0, so the final 0 is recorded too.
                                          if (seen.empty() || seen.back() != alpha())
                                              seen.push_back (alpha());
                                          return alpha() == 0; });
    }

    KWProcessor processor;
    WidgetTestHost host { 1000, 300 };
    std::unique_ptr<KWSequencerMask> mask;
};

TEST (KWSequencerMask, RingAndNameSitInTheMiddleAndTheCornersStayUncovered)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    // The ring is a 300 pixel square centred across the cover, (1000 - 300) / 2 = 350, and raised
    // by 6. The name is inset by 0.2 and 0.3 of that side, 60 and 90 pixels, which gives x 410, y
    // 84 and a size of 180 x 120.
    EXPECT_EQ (f.mask->getCircle().getBounds(), juce::Rectangle<int> (350, -6, 300, 300));
    EXPECT_EQ (f.display().getBounds(), juce::Rectangle<int> (410, 84, 180, 120));
    EXPECT_EQ (f.display().getLabel().getName(), "chordNameMask");

    EXPECT_EQ (GuiTestKit::colourAt (f.host, 30, 280), KWColours::panelDark);
    EXPECT_EQ (GuiTestKit::colourAt (f.host, 700, 5), KWColours::panelDark);
    EXPECT_EQ (GuiTestKit::colourAt (f.host, 100, 90), KWColours::panelDark);
    EXPECT_EQ (GuiTestKit::colourAt (f.host, 10, 10), KWColours::background) << "the title's corner";
    EXPECT_EQ (GuiTestKit::colourAt (f.host, 990, 10), KWColours::background) << "the switch's corner";
    EXPECT_EQ (GuiTestKit::colourAt (f.host, 30, 90), KWColours::background);
}

TEST (KWSequencerMask, TakesTheClicksOverItsArea)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    juce::TextButton below ("below");
    int clicks = 0;
    below.onClick = [&clicks]
    { ++clicks; };
    f.host.addAndMakeVisible (below);
    below.setBounds (100, 200, 100, 40);
    // The button was added after the mask and would otherwise lie on top of it. Passing false
    // leaves the keyboard focus alone.
    f.mask->toFront (false);

    GuiTestKit::click (below);
    EXPECT_EQ (clicks, 0);
    // The same click with the cover hidden is the control: it shows that the count of 0 came from
    // the cover and not from a click that missed.
    f.mask->setVisible (false);
    GuiTestKit::click (below);
    EXPECT_EQ (clicks, 1) << "the button itself works";
    f.host.removeChildComponent (&below);
}

TEST (ChordNameVisualizer, ShowsAChordAtOnceAndFadesItOutAfterItStops)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    EXPECT_EQ (f.display().getLabel().getText(), "CHORD");
    EXPECT_EQ (f.alpha(), 0) << "nothing shows before a chord is played";

    f.play (true);
    EXPECT_EQ (f.display().getLabel().getText(), KWChordNaming::getChordName (minorTriad()));
    // Every poll is recorded, repeats included, so an in-between opacity seen on the way up would
    // fail the check below.
    std::vector<int> rising;
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        {
                                            rising.push_back (f.alpha());
                                            return f.alpha() == 255; }));
    for (auto a : rising)
        EXPECT_TRUE (a == 0 || a == 255) << "shown in full at once: " << a;

    f.play (false);
    std::vector<int> seen;
    ASSERT_TRUE (f.recordFadeOut (seen));
    EXPECT_GE (seen.size(), 8u) << "a linear fade over twelve ticks";
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LT (seen[i], seen[i - 1]);

    // Start and stop are written with no pumping between them, so a chord shorter than one tick
    // must still bring up its name.
    f.play (true);
    f.play (false);
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&f]
                                        { return f.alpha() > 0; }));
    const auto first = f.alpha();
    f.play (true);
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&f]
                                        { return f.alpha() == 255; }))
        << "a new chord during a fade-out shows in full";
    // A step is 255 / 12, about 21, so two steps down from full leave about 212 and three about
    // 191. The bound therefore wants the name caught near the start of its fade.
    EXPECT_GT (first, 200);
}

TEST (ChordNameVisualizer, TicksOnlyFromAChordsStartOrEndUntilTheNameSettles)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    auto& display = f.display();
    // Ticks must have stopped before the chord is played, or the check after the write could not
    // tell that the chord started them.
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&display]
                                        { return ! display.isTicking(); }))
        << "nothing played: nothing to fade";
    EXPECT_EQ (f.alpha(), 0);

    f.play (true);
    EXPECT_TRUE (display.isTicking());
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&f]
                                        { return f.alpha() == 255; }));
    EXPECT_FALSE (display.isTicking()) << "shown in full while the chord sounds";

    f.play (false);
    EXPECT_TRUE (display.isTicking());
    std::vector<int> seen;
    ASSERT_TRUE (f.recordFadeOut (seen));
    EXPECT_GE (seen.size(), 8u) << "a linear fade";
    // Thirteen values at most: the full opacity and one for each of the twelve steps. Polling may
    // miss some, hence the looser lower bound of 8.
    EXPECT_LE (seen.size(), (size_t) ChordNameVisualizer::fadeSteps + 1) << "twelve steps down from full";
    EXPECT_FALSE (display.isTicking()) << "gone: the ticks stop";

    // The chord begins while ticks are barred, so enabling the mask has to pick up a chord that is
    // already sounding.
    f.mask->setEnabled (false);
    f.play (true);
    EXPECT_FALSE (display.isTicking()) << "disabled: a chord brings no ticks";
    f.mask->setEnabled (true);
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&f]
                                        { return f.alpha() == 255; }));
    EXPECT_FALSE (display.isTicking());
}

TEST (ChordNameVisualizer, FadeAndRingRunOnlyWhileEnabled)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    auto& circle = f.mask->getCircle();
    // True here with no chord played: isFading follows the enabled state, whereas isTicking tells
    // whether ticks are running at the moment.
    EXPECT_TRUE (f.display().isFading());
    EXPECT_TRUE (circle.isAnimating());
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&circle]
                                        { return circle.getFrameCounter() > 3; }))
        << "the ring turns";

    f.mask->setEnabled (false);
    EXPECT_FALSE (f.display().isFading());
    EXPECT_FALSE (circle.isAnimating());

    f.play (true);
    EXPECT_EQ (f.display().getLabel().getText(), KWChordNaming::getChordName (minorTriad())) << "the name still follows the chord";
    // Gives a tick the time to arrive, so the opacity of 0 is not merely due to reading it too
    // early.
    GuiTestKit::pumpBriefly();
    EXPECT_EQ (f.alpha(), 0) << "but no tick shows it";

    f.mask->setEnabled (true);
    EXPECT_TRUE (f.display().isFading());
    EXPECT_TRUE (circle.isAnimating());
    // Read before any pumping. The counter had passed 3 earlier, so 0 or 1 can only mean that it
    // was reset.
    EXPECT_LE (circle.getFrameCounter(), 1) << "the ring starts again from angle 0";
    std::vector<int> seen;
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        {
                                            seen.push_back (f.alpha());
                                            return f.alpha() == 255; }));
    for (auto a : seen)
        EXPECT_TRUE (a == 0 || a == 255) << "a sounding chord shows in full at the next tick, without a fade: " << a;
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&circle]
                                        { return circle.getFrameCounter() > 3; }));
}

} // namespace KWSequencerMaskTests
