/*
 * Drives the editor's header bar from both ends: mouse input on its controls, and direct writes to
 * the manager's values. The results are read back from the slider, the value text, the flags, the
 * undo manager and, in the standalone, the play head, which have to agree. The tempo tests rest on
 * renderer.bpm holding the full-precision tempo, while the slider and the text are views that may
 * round or truncate it. Writes with notifyOnly update those views without adding an undo step, so
 * canUndo() can later show whether a click or drag added one. Each test builds its own TestEditor,
 * and a test that loops over the variants builds one per variant.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWHeaderPanel.h"
#include "editor/KWMainView.h"
#include "helpers/BlockDriver.h"
#include "helpers/GuiTestKit.h"
#include "processor/KWProcessor.h"
#include "standalone/KWStandalonePlayhead.h"
#include "uikit/KWColours.h"

#include <cmath>

namespace KWHeaderPanelTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;
const Variant bothVariants[] = { Variant::plugin, Variant::standalone };

// Counts button callbacks, so a test can tell a toggle state that merely changed from one that
// also reported a click.
struct ClickCounter : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

// Looks for a component of that name first and falls back to a button with that text, so the name
// wins if both exist. The result is a reference, so callers must pass a name that one of the two
// searches can find.
juce::Component& child (KWHeaderPanel& header, const juce::String& name)
{
    auto* c = GuiTestKit::findByName (header, name);
    if (c == nullptr)
        c = GuiTestKit::findButtonByText (header, name);
    EXPECT_NE (c, nullptr) << name;
    return *c;
}

// A failed ASSERT here returns from this helper but not from the test that called it, so a caller
// that depends on the switch should check its state afterwards.
void clickFine (KWHeaderPanel& header)
{
    auto* fine = GuiTestKit::findButtonByText (header, "F");
    ASSERT_NE (fine, nullptr);
    GuiTestKit::click (*fine);
}

TEST (KWHeaderPanel, LaysOutEveryControlInProportionsOfA64PixelBar)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // Bounds are x, y, width, height inside a 1024 by 64 header. The logo, for example, runs from
    // x 25 to 186 over the full height.
    const struct
    {
        const char* name;
        juce::Rectangle<int> bounds;
    } expected[] = {
        { "Logo", { 25, 0, 161, 64 } },
        { "Reset", { 312, 17, 37, 30 } },
        { "Tempo", { 389, 19, 28, 25 } },
        { "Undo", { 691, 17, 67, 29 } },
        { "Panic", { 768, 17, 67, 29 } },
        { "Edit", { 891, 21, 20, 22 } },
        { "Settings", { 932, 21, 20, 22 } },
        { "Collapse", { 973, 21, 20, 22 } },
    };

    for (auto variant : bothVariants)
    {
        SCOPED_TRACE (GuiTestKit::nameOf (variant));
        TestEditor t (variant);
        auto& header = t.mainView().getHeader();
        // The size is forced so that the pixel values hold whatever size the main view gave the
        // header.
        header.setSize (1024, 64);
        ASSERT_EQ (header.getHeight(), 64);

        for (const auto& e : expected)
            EXPECT_EQ (child (header, e.name).getBounds(), e.bounds) << e.name;

        EXPECT_EQ (header.getTempoSlider().getBounds(), juce::Rectangle<int> (425, 18, 127, 27));
        EXPECT_EQ (header.getTempoValue().getBounds(), juce::Rectangle<int> (558, 0, 74, 64));
        EXPECT_EQ (header.getFineSwitch().getBounds(), juce::Rectangle<int> (639, 13, 20, 38));
        EXPECT_EQ (header.getUndoButton().getEdgeIndent(), 12);
        // The point (200, 2) is right of the logo, which ends at 186, and above and left of Reset,
        // which starts at (312, 17), so the bare background shows there.
        EXPECT_EQ (GuiTestKit::colourAt (header, 200, 2), KWColours::panelBackground);

        // Only the standalone program has the fine switch; the plug-ins' tempo is the host's.
        const bool standalone = variant == Variant::standalone;
        EXPECT_EQ (header.isStandalone(), standalone);
        // The switch object has bounds in both variants, yet the search by text must find it in
        // the standalone alone.
        EXPECT_EQ (GuiTestKit::findButtonByText (header, "F") != nullptr, standalone);
        EXPECT_EQ (header.getTempoSlider().isEnabled(), standalone);
    }
}

TEST (KWHeaderPanel, TheCoarseSliderSpans20To999InWholeStepsWith200InTheMiddle)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (auto variant : bothVariants)
    {
        SCOPED_TRACE (GuiTestKit::nameOf (variant));
        TestEditor t (variant);
        auto& slider = t.mainView().getHeader().getTempoSlider();
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (slider.getMinimum(), 20.0);
        EXPECT_EQ (slider.getMaximum(), 999.0);
        EXPECT_EQ (slider.getInterval(), 1.0);
        // The skew puts 200 at the middle of the track: (200 - 20) / (999 - 20) = 180 / 979, about
        // 0.184, and raising that to the power 0.40928 gives 0.5.
        EXPECT_NEAR (slider.getSkewFactor(), std::log (0.5) / std::log (180.0 / 979.0), 1.0e-9);
        EXPECT_NEAR (slider.getSkewFactor(), 0.40928, 1.0e-5);
        EXPECT_FALSE (slider.isSymmetricSkew());
        EXPECT_NEAR (slider.proportionOfLengthToValue (0.5), 200.0, 1.0e-9);
        EXPECT_EQ (slider.getValue(), 90.0);
    }
}

TEST (KWHeaderPanel, TheValueShowsTheIntegerPartOfTheTempoAndFollowsIt)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (auto variant : bothVariants)
    {
        SCOPED_TRACE (GuiTestKit::nameOf (variant));
        TestEditor t (variant, [] (KWProcessor& p)
                      { p.manager.renderer.bpm.setValue (133.7, notifyOnly); });
        auto& header = t.mainView().getHeader();
        // The text cuts the fraction off while the slider rounds to its step of 1, so 133.7 reads
        // 133 beside a slider value of 134.
        EXPECT_EQ (header.getTempoValue().getButtonText(), "133");
        EXPECT_EQ (header.getTempoSlider().getValue(), 134.0);

        t.manager().renderer.bpm.setValue (998.99, notifyOnly);
        EXPECT_EQ (header.getTempoValue().getButtonText(), "998");
        // The coarse slider cannot hold 998.99, so this exact comparison catches a snapped slider
        // value being written back to the tempo.
        EXPECT_EQ (t.manager().renderer.bpm.getValue(), 998.99);
    }

    // The second argument picks the fine format, with two rounded decimals (120.375 gives 120.38).
    // Without it the fraction is dropped, so 120.99 gives 120, not 121.
    EXPECT_EQ (KWHeaderPanel::tempoText (120.0, true), "120.00");
    EXPECT_EQ (KWHeaderPanel::tempoText (120.375, true), "120.38");
    EXPECT_EQ (KWHeaderPanel::tempoText (120.99, false), "120");
    EXPECT_EQ (KWHeaderPanel::tempoText (20.0, false), "20");
}

TEST (KWHeaderPanel, TheFineSwitchNarrowsTheSliderAroundTheTempoWithinItsLimits)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // The fine range is the tempo plus and minus 5, clipped to 20..999. For 997 that would be
    // 992..1002, so the end becomes 999; for 22 it would be 17..27, so the start becomes 20.
    const struct
    {
        double bpm;
        double start, end;
        const char* text;
    } cases[] = {
        { 120.0, 115.0, 125.0, "120.00" },
        { 997.0, 992.0, 999.0, "997.00" },
        { 999.0, 994.0, 999.0, "999.00" },
        { 22.0, 20.0, 27.0, "22.00" },
        { 20.0, 20.0, 25.0, "20.00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        // A fresh editor for each case starts with the switch off, so one click always turns it
        // on.
        TestEditor t (Variant::standalone);
        auto& header = t.mainView().getHeader();
        t.manager().renderer.bpm.setValue (c.bpm, notifyOnly);
        clickFine (header);
        ASSERT_TRUE (header.getFineSwitch().getToggleState());

        const auto& slider = header.getTempoSlider();
        EXPECT_EQ (slider.getMinimum(), c.start);
        EXPECT_EQ (slider.getMaximum(), c.end);
        EXPECT_EQ (slider.getInterval(), 0.001);
        EXPECT_EQ (slider.getSkewFactor(), 1.0);
        EXPECT_EQ (header.getTempoValue().getButtonText(), c.text);
        EXPECT_EQ (header.getTempoSlider().getValue(), c.bpm);
        // Narrowing the range must neither alter the tempo nor count as a user edit, hence the
        // exact comparison and the check for an empty undo history.
        EXPECT_EQ (t.manager().renderer.bpm.getValue(), c.bpm);
        EXPECT_FALSE (t.manager().undoManager.canUndo());

        // A later tempo change moves the fine range with it.
        t.manager().renderer.bpm.setValue (c.bpm == 20.0 ? 21.5 : c.bpm - 1.5, notifyOnly);
        const auto moved = t.manager().renderer.bpm.getValue();
        EXPECT_EQ (header.getTempoSlider().getMinimum(), juce::jmax (20.0, moved - 5.0));
        EXPECT_EQ (header.getTempoSlider().getMaximum(), juce::jmin (999.0, moved + 5.0));
        EXPECT_EQ (header.getTempoValue().getButtonText(), juce::String (moved, 2));
    }
}

TEST (KWHeaderPanel, TurningTheFineSwitchOffSnapsTheSliderButKeepsTheTempo)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t (Variant::standalone);
    auto& header = t.mainView().getHeader();
    clickFine (header);
    t.manager().renderer.bpm.setValue (120.37, notifyOnly);
    EXPECT_EQ (header.getTempoValue().getButtonText(), "120.37");
    // Snapping to steps of 0.001 can leave a tiny floating-point difference, so this is not an
    // exact comparison.
    EXPECT_NEAR (header.getTempoSlider().getValue(), 120.37, 1.0e-9);

    clickFine (header);
    EXPECT_FALSE (header.getFineSwitch().getToggleState());
    EXPECT_EQ (header.getTempoValue().getButtonText(), "120");
    // The slider snaps 120.37 to the whole step 120, but the stored tempo must keep its fraction,
    // as the last check of this test confirms.
    EXPECT_EQ (header.getTempoSlider().getValue(), 120.0);
    EXPECT_EQ (header.getTempoSlider().getMinimum(), 20.0);
    EXPECT_EQ (header.getTempoSlider().getMaximum(), 999.0);
    EXPECT_EQ (header.getTempoSlider().getInterval(), 1.0);
    EXPECT_NEAR (header.getTempoSlider().getSkewFactor(), 0.40928, 1.0e-5);
    EXPECT_EQ (t.manager().renderer.bpm.getValue(), 120.37);
}

TEST (KWHeaderPanel, AStandaloneDragMovesTheTempoAndTheTransportAndIsOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t (Variant::standalone);
    auto& header = t.mainView().getHeader();
    auto& slider = header.getTempoSlider();
    auto* head = t.standalonePlayhead();
    ASSERT_NE (head, nullptr);
    ASSERT_EQ (t.manager().renderer.bpm.getValue(), 90.0);
    ASSERT_FALSE (t.manager().undoManager.canUndo());

    const auto y = (float) slider.getHeight() * 0.5f;
    // The track is skewed, so the slider itself is asked for the pixel positions of 90 and 140.
    GuiTestKit::drag (slider, { slider.getPositionOfValue (90.0), y }, { slider.getPositionOfValue (140.0), y }, 10);

    const auto dragged = t.manager().renderer.bpm.getValue();
    // Near 140 one pixel of a track 127 pixels wide is worth about 5 bpm, so the drag can only
    // land close to the target. The checks below therefore compare with the value actually
    // reached.
    EXPECT_NEAR (dragged, 140.0, 4.0);
    EXPECT_EQ (slider.getValue(), dragged);
    EXPECT_EQ (header.getTempoValue().getButtonText(), KWHeaderPanel::tempoText (dragged, false));
    EXPECT_EQ (head->position.bpm.load(), dragged);

    GuiTestKit::click (header.getUndoButton());
    EXPECT_EQ (t.manager().renderer.bpm.getValue(), 90.0);
    EXPECT_EQ (slider.getValue(), 90.0);
    EXPECT_EQ (header.getTempoValue().getButtonText(), "90");
    EXPECT_FALSE (t.manager().undoManager.canUndo()) << "the whole drag is one step";
    EXPECT_EQ (head->position.bpm.load(), 90.0) << "the standalone renderer reads its tempo from the play head";
}

TEST (KWHeaderPanel, AWheelMoveIsOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t (Variant::standalone);
    auto& slider = t.mainView().getHeader().getTempoSlider();
    GuiTestKit::wheel (slider, slider.getLocalBounds().getCentre().toFloat(), 1.0f);
    // The size of a wheel step is left open, but the tempo must have moved, or the undo below
    // would prove nothing.
    ASSERT_NE (t.manager().renderer.bpm.getValue(), 90.0);

    t.manager().undoManager.undo();
    EXPECT_EQ (t.manager().renderer.bpm.getValue(), 90.0);
    EXPECT_FALSE (t.manager().undoManager.canUndo());
}

TEST (KWHeaderPanel, InThePluginTheSliderOnlyShowsTheHostTempo)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t (Variant::plugin);
    auto& header = t.mainView().getHeader();
    auto& slider = header.getTempoSlider();

    const auto y = (float) slider.getHeight() * 0.5f;
    GuiTestKit::drag (slider, { slider.getPositionOfValue (90.0), y }, { slider.getPositionOfValue (140.0), y });
    EXPECT_EQ (t.manager().renderer.bpm.getValue(), 90.0);
    EXPECT_FALSE (t.manager().undoManager.canUndo());

    GuiTestKit::click (header.getTempoValue());
    EXPECT_FALSE (t.manager().tempoDialogVisible.getValue());

    // Writing the value directly stands in for a tempo change from the host. The slider is
    // disabled for the user here but must still follow it.
    t.manager().renderer.bpm.setValue (128.0, notifyOnly);
    EXPECT_EQ (slider.getValue(), 128.0);
    EXPECT_EQ (header.getTempoValue().getButtonText(), "128");
}

TEST (KWHeaderPanel, InTheStandaloneTheValueOpensTheTempoDialog)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t (Variant::standalone);
    GuiTestKit::click (t.mainView().getHeader().getTempoValue());
    // The flag shows that the click was handled, and the open kind shows that the main view
    // reacted to the flag.
    EXPECT_TRUE (t.manager().tempoDialogVisible.getValue());
    EXPECT_EQ (t.mainView().getOpenKind(), 5);
}

TEST (KWHeaderPanel, PanicMakesTheNextBlockSendNoteOffs)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (auto variant : bothVariants)
    {
        SCOPED_TRACE (GuiTestKit::nameOf (variant));
        TestEditor t (variant);
        BlockDriver driver (t.processor(), 512);
        // Two blocks run first, so that whatever is sent at the start is out of the way before the
        // zero count is taken.
        driver.run (2);

        // Counts all-notes-off controller messages; ordinary note-off events do not add to it.
        const auto countAllNotesOff = [] (const std::vector<BlockDriver::Event>& events)
        {
            int n = 0;
            for (const auto& e : events)
                n += e.message.isAllNotesOff() ? 1 : 0;
            return n;
        };
        EXPECT_EQ (countAllNotesOff (driver.run (1)), 0);

        GuiTestKit::click (child (t.mainView().getHeader(), "Panic"));
        EXPECT_GT (countAllNotesOff (driver.process()), 0);
        EXPECT_EQ (countAllNotesOff (driver.run (1)), 0) << "the request is answered once";
        EXPECT_FALSE (t.manager().undoManager.canUndo());
    }
}

TEST (KWHeaderPanel, ResetIsOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (auto variant : bothVariants)
    {
        SCOPED_TRACE (GuiTestKit::nameOf (variant));
        TestEditor t (variant);
        auto& m = t.manager();
        // 150 and 5 differ from the reset values 90 and 0, so both the reset and its undo are
        // visible. These writes add no undo step, which leaves the reset as the only one.
        m.renderer.bpm.setValue (150.0, notifyOnly);
        m.dice.root.setValue (5, notifyOnly);
        auto* head = t.standalonePlayhead();
        // The play head is given the same 150 by hand, so tempo and play head start out equal.
        // Without a play head, this and the later checks on it are skipped.
        if (head != nullptr)
            head->setTempo (150.0);

        GuiTestKit::click (child (t.mainView().getHeader(), "Reset"));
        EXPECT_EQ (m.renderer.bpm.getValue(), 90.0);
        EXPECT_EQ (m.dice.root.getValue(), 0);
        EXPECT_EQ (t.mainView().getHeader().getTempoValue().getButtonText(), "90");

        // The standalone renderer reads its tempo from the play head, so the play head follows.
        if (head != nullptr)
        {
            EXPECT_EQ (head->position.bpm.load(), 90.0);
        }

        GuiTestKit::click (t.mainView().getHeader().getUndoButton());
        // A single undo must bring back both values, and the empty history after it shows that the
        // reset did not record them as separate steps.
        EXPECT_EQ (m.renderer.bpm.getValue(), 150.0);
        EXPECT_EQ (m.dice.root.getValue(), 5);
        EXPECT_FALSE (m.undoManager.canUndo());
        if (head != nullptr)
        {
            EXPECT_EQ (head->position.bpm.load(), 150.0);
        }
    }
}

TEST (KWHeaderPanel, TheTogglesFollowTheirFlagsWithoutSendingClicks)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (auto variant : bothVariants)
    {
        SCOPED_TRACE (GuiTestKit::nameOf (variant));
        TestEditor t (variant);
        auto& m = t.manager();
        auto& header = t.mainView().getHeader();

        // The table holds references to the manager's own flags, so setting one in the loop
        // changes the live state that the header follows.
        const struct
        {
            const char* name;
            KWValue<bool, DummyUndoManager>& flag;
        } toggles[] = {
            { "Edit", m.presetsVisible },
            { "Settings", m.settingsVisible },
            { "Collapse", m.collapsed },
        };

        for (const auto& toggle : toggles)
        {
            SCOPED_TRACE (toggle.name);
            auto* button = dynamic_cast<juce::Button*> (&child (header, toggle.name));
            ASSERT_NE (button, nullptr);
            ClickCounter counter;
            button->addListener (&counter);

            toggle.flag.setValue (true, notifyOnly);
            EXPECT_TRUE (button->getToggleState());
            toggle.flag.setValue (false, notifyOnly);
            EXPECT_FALSE (button->getToggleState());
            EXPECT_EQ (counter.clicks, 0);
            // The counter lives for one pass of the loop while the button lives on, so it must be
            // removed before it goes out of scope.
            button->removeListener (&counter);
        }
        EXPECT_FALSE (m.undoManager.canUndo());
    }
}

TEST (KWHeaderPanel, ClickingTheTogglesSetsTheirFlags)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t (Variant::standalone);
    auto& m = t.manager();
    auto& header = t.mainView().getHeader();

    GuiTestKit::click (child (header, "Settings"));
    EXPECT_TRUE (m.settingsVisible.getValue());
    // The opening animation is finished before the flag is cleared, and the closing one before the
    // next click, so each step starts from a settled view.
    GuiTestKit::finishAnimations();
    m.settingsVisible.setValue (false, notifyOnly); // the overlay's own close button
    GuiTestKit::finishAnimations();
    EXPECT_FALSE (dynamic_cast<juce::Button&> (child (header, "Settings")).getToggleState());

    GuiTestKit::click (child (header, "Edit"));
    EXPECT_TRUE (m.presetsVisible.getValue());
    m.presetsVisible.setValue (false, notifyOnly);
    GuiTestKit::finishAnimations();

    GuiTestKit::click (child (header, "Logo"));
    EXPECT_TRUE (m.infoVisible.getValue());
    m.infoVisible.setValue (false, notifyOnly);
    GuiTestKit::finishAnimations();

    // Collapse comes last and is not set back, so no later click in this test depends on the
    // layout of a collapsed editor.
    GuiTestKit::click (child (header, "Collapse"));
    EXPECT_TRUE (m.collapsed.getValue());
    EXPECT_FALSE (m.undoManager.canUndo());
}

} // namespace KWHeaderPanelTests
