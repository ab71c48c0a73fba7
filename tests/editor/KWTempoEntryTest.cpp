/*
 * Drives the tempo dialog inside a complete test editor and checks that a tempo reaches the
 * renderer's value, the standalone playhead and the undo history together. It enters through the
 * dialog's onTempoSet or the main view's onTempoEntered; an accepted tempo closes the dialog, a
 * refused one leaves it open with its text reset. Each editor starts at 90 bpm. In the standalone
 * variant the playhead's sample position is rescaled by old tempo over new, so that the transport
 * stays on the same beat.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "panels/overlays/KWTempoDialog.h"
#include "processor/KWProcessor.h"
#include "standalone/KWStandalonePlayhead.h"

#include <algorithm>
#include <limits>

namespace KWTempoEntryTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

TEST (KWMainViewTempo, OpeningTheDialogFillsInTheCurrentTempo)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t (Variant::standalone);
    t.manager().renderer.bpm.setValue (120.126, notifyOnly);

    t.manager().tempoDialogVisible.setValue (true, notifyOnly);
    auto& field = t.mainView().getTempoDialog().getTempoEditor();
    EXPECT_EQ (field.getText(), "120.13");
    EXPECT_EQ (field.getCaretPosition(), field.getTotalNumChars());
    EXPECT_TRUE (t.mainView().getMaskButton().isVisible());
    // Text, caret and mask are right as soon as the flag is set; the dialog's bounds are compared
    // only once the animations are finished.
    GuiTestKit::finishAnimations();
    EXPECT_EQ (t.mainView().getTempoDialog().getBounds(), t.mainView().overlayTarget (5, true));
}

TEST (KWMainViewTempo, AnEnteredTempoMovesTheStandaloneTransportKeepingItsBeat)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // The expected position is at * 90 / tempo: 1001 * 90 / 91 is exactly 990, and 4147200001 * 90
    // / 30 is 12441600003. 16777217 is 2^24 + 1, the first whole number a float cannot hold, so
    // float arithmetic would lose a sample there.
    const struct
    {
        const char* name;
        juce::int64 at;
        double tempo;
        juce::int64 expected;
    } cases[] = {
        { "90 to 180", 88200, 180.0, 44100 },
        { "rounds down", 1001, 91.0, 990 },
        { "beyond a float's exact integers", 16777217, 45.0, 33554434 },
        { "after a day at 48 kHz", 4147200001, 30.0, 12441600003 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestEditor t (Variant::standalone);
        auto* head = t.standalonePlayhead();
        ASSERT_NE (head, nullptr);
        ASSERT_EQ (head->position.bpm.load(), 90.0);
        head->advance ((int) std::min<juce::int64> (c.at, std::numeric_limits<int>::max()));
        // advance is given an int, so a longer way is covered in pieces: 4147200001 becomes
        // 2147483647 and then 1999716354. For the smaller positions left starts negative and the
        // loop does not run.
        for (auto left = c.at - std::numeric_limits<int>::max(); left > 0; left -= std::numeric_limits<int>::max())
            head->advance ((int) std::min<juce::int64> (left, std::numeric_limits<int>::max()));
        ASSERT_EQ (head->position.timeInSamples.load(), c.at);

        t.manager().tempoDialogVisible.setValue (true, notifyOnly);
        t.mainView().onTempoEntered (c.tempo);

        EXPECT_EQ (head->position.timeInSamples.load(), c.expected);
        EXPECT_EQ (head->position.bpm.load(), c.tempo);
        EXPECT_EQ (t.manager().renderer.bpm.getValue(), c.tempo);
        EXPECT_FALSE (t.manager().tempoDialogVisible.getValue());
        EXPECT_EQ (t.mainView().getOpenKind(), 0);

        // One undo step brings the tempo back.
        t.manager().undoManager.undo();
        EXPECT_EQ (t.manager().renderer.bpm.getValue(), 90.0);
    }
}

TEST (KWMainViewTempo, ATempoOutsideTwentyToNineNineNineIsRefused)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t (Variant::standalone);
    auto* head = t.standalonePlayhead();
    // Away from sample 0 a wrong rescale shows: 999.01 bpm would move 44100 to about 3973.
    head->advance (44100);
    t.manager().tempoDialogVisible.setValue (true, notifyOnly);
    auto& dialog = t.mainView().getTempoDialog();

    // NaN compares false with both limits, so a check that only asks "below or above" would let it
    // through.
    for (const auto tempo : { 0.0, 19.99, 999.01, 1.0e9, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (tempo);
        // The stray text proves that a refusal writes the current tempo back into the field.
        dialog.getTempoEditor().setText ("12345", false);
        dialog.onTempoSet (tempo);

        EXPECT_EQ (t.manager().renderer.bpm.getValue(), 90.0);
        EXPECT_EQ (head->position.bpm.load(), 90.0);
        EXPECT_EQ (head->position.timeInSamples.load(), 44100);
        EXPECT_TRUE (t.manager().tempoDialogVisible.getValue()) << "the dialog stays open";
        EXPECT_EQ (dialog.getTempoEditor().getText(), "90.00");
        EXPECT_FALSE (t.manager().undoManager.canUndo());
    }

    // The limits themselves are tempos.
    dialog.onTempoSet (20.0);
    EXPECT_EQ (t.manager().renderer.bpm.getValue(), 20.0);
    // Accepting 20 has closed the dialog, so it is opened again for the upper limit.
    t.manager().tempoDialogVisible.setValue (true, notifyOnly);
    dialog.onTempoSet (999.0);
    EXPECT_EQ (t.manager().renderer.bpm.getValue(), 999.0);
}

TEST (KWMainViewTempo, ThePluginsTempoIsSetWithoutAnyPlayHeadOfItsOwn)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t (Variant::plugin);
    EXPECT_EQ (t.standalonePlayhead(), nullptr);

    t.manager().tempoDialogVisible.setValue (true, notifyOnly);
    t.mainView().onTempoEntered (90.0);

    // An equal tempo still records its undo step and closes the dialog.
    EXPECT_TRUE (t.manager().undoManager.canUndo());
    EXPECT_FALSE (t.manager().tempoDialogVisible.getValue());

    t.mainView().onTempoEntered (133.5);
    EXPECT_EQ (t.manager().renderer.bpm.getValue(), 133.5);
}

} // namespace KWTempoEntryTests
