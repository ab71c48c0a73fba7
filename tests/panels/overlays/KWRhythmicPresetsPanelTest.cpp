/*
 * Tests the rhythmic presets overlay inside a running editor, with simulated clicks on factory
 * buttons, user rows, the save button and delete buttons. Each test builds a fixture that opens
 * the overlay and waits until it has reached its place, then checks three views of one index: the
 * sequencer's value, the lit factory button and the selected list row. Indices below 18 light a
 * button, and user row n is index 18 + n. The pattern takes part in undo, while the index does
 * not. All tests need a display.
 */
#include <gtest/gtest.h>

#include "core/KWFactoryTables.h"
#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "helpers/ScopedTempHome.h"
#include "panels/overlays/KWRhythmicPresetsModel.h"
#include "panels/overlays/KWRhythmicPresetsPanel.h"
#include "panels/overlays/KWSessionItem.h"
#include "processor/KWManager.h"
#include "processor/KWProcessor.h"
#include "uikit/KWColours.h"

namespace KWRhythmicPresetsPanelTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

/** An editor with the rhythmic presets overlay open, HOME in a fresh folder. */
struct RhythmsFixture
{
    // User rhythms are saved before the overlay opens and are numbered from 1, so row 0 is "Mine
    // 1" with index 18.
    explicit RhythmsFixture (int userRhythms = 0)
    {
        for (int i = 0; i < userRhythms; ++i)
            manager().presetsManager.saveRhythmicPreset ("Mine " + juce::String (i + 1));

        // The overlay belongs to the sequencer, which must be on.
        manager().sequencer.enabled.setValue (true, notifyOnly);
        manager().rhythmicPresetsVisible.setValue (true, notifyOnly);
        GuiTestKit::finishAnimations();
        // The overlay slides in, and clicks or pixel reads would miss while it is still moving, so
        // the message loop runs until the bounds match the open position.
        GuiTestKit::pumpUntil ([this]
                               { return panel().getBounds() == t.mainView().overlayTarget (7, true); },
                               5000);
        // Repeats the wait's condition so that a wait which ran out is reported. It is an EXPECT
        // because GoogleTest's ASSERT macros cannot be used in a constructor.
        EXPECT_EQ (panel().getBounds(), t.mainView().overlayTarget (7, true));
    }

    KWManager& manager() const { return t.manager(); }
    KWRhythmicPresetsPanel& panel() const { return t.mainView().getRhythmicPresetsPanel(); }
    int rhythm() const { return t.manager().sequencer.rhythmicPreset.getValue(); }

    // The list is updated first so that its row components match the current presets. The result
    // is nullptr when the row has no component or one of another type, so callers check it before
    // use.
    KWSessionItem* userRow (int r) const
    {
        auto& list = panel().getUserList();
        list.updateContent();
        return dynamic_cast<KWSessionItem*> (list.getComponentForRowNumber (r));
    }

    /** The factory buttons that are lit. */
    std::vector<int> lit() const
    {
        // Returning every lit index, rather than the first, lets a test also catch two buttons lit
        // at once.
        std::vector<int> on;
        for (int i = 0; i < KWRhythmicPresetsPanel::numFactoryButtons; ++i)
            if (panel().getFactoryButton (i).getToggleState())
                on.push_back (i);
        return on;
    }

    // The home folder is declared before the editor, so it is in place when the editor starts and
    // is still there when the editor is destroyed.
    ScopedTempHome home;
    TestEditor t { Variant::plugin };
};

/** Where each chord of a pattern starts and how long it lasts. */
juce::String layoutOf (const KWChordList64& pattern)
{
    // Turns a pattern into text so that two patterns can be compared and printed on failure. A
    // chord at step 1 lasting 3 steps with note 13 gives "1+3/13 ".
    juce::String s;
    for (const auto& c : pattern)
        s << (int) c.firstStep << "+" << (int) c.steps << "/" << (int) c.note << " ";
    return s;
}

TEST (KWRhythmicPresetsPanel, UserListIsDrivenByAModelOfThePanel)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RhythmsFixture f (2);
    auto& panel = f.panel();

    // Both checks compare addresses: the list must use the panel's own model, and that model must
    // read the manager's presets rather than a copy.
    EXPECT_EQ (panel.getUserList().getModel(), &panel.getUserListModel());
    EXPECT_EQ (panel.getUserListModel().presets, &f.manager().presetsManager);
    EXPECT_EQ (panel.getUserListModel().getNumRows(), 2);

    auto* row = f.userRow (1);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->name, "Mine 2");
}

TEST (KWRhythmicPresetsPanel, EighteenFactoryButtonsInSixColumnsAndThreeRows)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RhythmsFixture f;
    auto& panel = f.panel();

    for (int i = 0; i < KWRhythmicPresetsPanel::numFactoryButtons; ++i)
        EXPECT_EQ (panel.getFactoryButton (i).getButtonText(), factoryRhythmicPresets[(size_t) i].name) << i;

    EXPECT_EQ (panel.getFactoryButton (0).getButtonText(), "RANDOM");
    EXPECT_EQ (panel.getFactoryButton (17).getButtonText(), "CRIMSON #2");

    // Button 5 shares the first button's top edge and button 6 its left edge, so a row holds six
    // buttons and 18 of them make three rows. The remaining checks fix the order from left to
    // right: buttons in the left half, then the save button, then the list.
    auto& b0 = panel.getFactoryButton (0);
    EXPECT_EQ (panel.getFactoryButton (5).getY(), b0.getY());
    EXPECT_EQ (panel.getFactoryButton (6).getX(), b0.getX());
    EXPECT_GT (panel.getFactoryButton (6).getY(), b0.getBottom());
    EXPECT_LT (panel.getFactoryButton (5).getRight(), panel.getWidth() / 2);
    EXPECT_GT (panel.getSaveButton().getX(), panel.getWidth() / 2);
    EXPECT_GT (panel.getUserList().getX(), panel.getSaveButton().getRight());

    // The default rhythm is lit.
    EXPECT_EQ (f.lit(), std::vector<int> { f.rhythm() });
}

TEST (KWRhythmicPresetsPanel, FactoryClickSetsTheRhythmAndOneUndoRestoresThePatternNotTheIndex)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RhythmsFixture f;
    auto& manager = f.manager();
    auto& sequencer = manager.sequencer;

    // A pattern no rhythm generates, so the new one surely differs.
    KWChord marker;
    marker.firstStep = 1;
    marker.steps = 3;
    marker.note = 13;
    // Written with notifyOnly, so placing the marker adds no undo step. The final canUndo check
    // relies on this.
    sequencer.zadurOzazid.setValue ({ marker }, notifyOnly);
    // Taken as text now, because the value itself is replaced by the click.
    const auto before = layoutOf (sequencer.zadurOzazid.getValue());

    GuiTestKit::click (f.panel().getFactoryButton (3));
    EXPECT_EQ (f.rhythm(), 3);
    EXPECT_EQ (f.lit(), std::vector<int> { 3 });
    EXPECT_NE (layoutOf (sequencer.zadurOzazid.getValue()), before);

    manager.undoManager.undo();
    EXPECT_EQ (layoutOf (sequencer.zadurOzazid.getValue()), before);
    // Undo brings the marker back but leaves the index at 3, so after an undo the lit button need
    // not match the pattern.
    EXPECT_EQ (f.rhythm(), 3);
    EXPECT_FALSE (manager.undoManager.canUndo()) << "one click, one step";
}

TEST (KWRhythmicPresetsPanel, ClickingTheLitRhythmAgainGeneratesOnceMoreAsAnotherUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RhythmsFixture f;
    auto& manager = f.manager();
    auto& sequencer = manager.sequencer;

    KWChord marker;
    marker.firstStep = 2;
    marker.steps = 5;
    marker.note = 11;
    sequencer.zadurOzazid.setValue ({ marker }, notifyOnly);
    const auto before = layoutOf (sequencer.zadurOzazid.getValue());

    // The second click meets a button that is already lit. If it were ignored as no change, the
    // history would hold one step and the ASSERT after the first undo would fail.
    GuiTestKit::click (f.panel().getFactoryButton (7));
    GuiTestKit::click (f.panel().getFactoryButton (7));
    EXPECT_EQ (f.lit(), std::vector<int> { 7 });

    manager.undoManager.undo();
    ASSERT_TRUE (manager.undoManager.canUndo());
    // The first undo returns to the pattern of the first click, and this one returns to the
    // marker.
    manager.undoManager.undo();
    EXPECT_EQ (layoutOf (sequencer.zadurOzazid.getValue()), before);
    EXPECT_FALSE (manager.undoManager.canUndo());
    EXPECT_EQ (f.rhythm(), 7);
}

TEST (KWRhythmicPresetsPanel, DoubleClickOnAFactoryButtonChoosesItAndClosesTheOverlay)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RhythmsFixture f;
    // Unlike the double-click handler for user rows, this gesture must choose the rhythm as well
    // as close the overlay.
    GuiTestKit::doubleClick (f.panel().getFactoryButton (12));
    EXPECT_EQ (f.rhythm(), 12);
    EXPECT_FALSE (f.manager().rhythmicPresetsVisible.getValue());
}

TEST (KWRhythmicPresetsPanel, SaveWithANameAppendsSelectsAndClearsWithoutOneSavesNothing)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RhythmsFixture f (3);
    auto& panel = f.panel();
    auto& presets = f.manager().presetsManager;
    // A known factory index other than the default 0 makes it visible that the save without a name
    // leaves the rhythm alone.
    f.manager().sequencer.rhythmicPreset.setValue (4, notifyOnly);

    panel.getNameEditor().setText ("", true);
    GuiTestKit::click (panel.getSaveButton());
    EXPECT_EQ (presets.getNumUserRhythms(), 3);
    EXPECT_EQ (f.rhythm(), 4);

    panel.getNameEditor().setText ("Fourth", true);
    GuiTestKit::click (panel.getSaveButton());
    ASSERT_EQ (presets.getNumUserRhythms(), 4);
    EXPECT_EQ (presets.rhythmicPresets.getValue()[3].name, "Fourth");
    // The new rhythm is appended as row 3, and 18 + 3 = 21. Being a user rhythm, it lights no
    // factory button.
    EXPECT_EQ (f.rhythm(), 21);
    EXPECT_EQ (panel.getUserList().getSelectedRow(), 3);
    EXPECT_TRUE (f.lit().empty());
    EXPECT_TRUE (panel.getNameEditor().getText().isEmpty());
}

TEST (KWRhythmicPresetsPanel, DeletingAUserRowKeepsTheCurrentRhythm)
{
    GUI_TEST_REQUIRE_DISPLAY();

    struct Case
    {
        const char* name;
        int current;
        int deletedRow;
        int rhythmAfter;
        int selectedRowAfter;
        std::vector<int> litAfter;
    };

    // Index 20 is row 2 of three. Removing row 0 turns it into index 19 and row 1. Removing row 2
    // itself falls back to index 0, which clears the list selection and lights button 0. Index 19
    // is row 1 and does not move when the later row 2 goes.
    const Case cases[] = {
        { "an earlier row", 20, 0, 19, 1, {} },
        { "the current row", 20, 2, 0, -1, { 0 } },
        { "a later row", 19, 2, 19, 1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new fixture for each case starts again with three rhythms, so one case's deletion does
        // not shift the rows of the next.
        RhythmsFixture f (3);
        f.manager().sequencer.rhythmicPreset.setValue (c.current, notifyOnly);
        EXPECT_EQ (f.panel().getUserList().getSelectedRow(), c.current - 18);

        auto* row = f.userRow (c.deletedRow);
        ASSERT_NE (row, nullptr);
        GuiTestKit::click (row->deleteButton);

        EXPECT_EQ (f.manager().presetsManager.getNumUserRhythms(), 2);
        EXPECT_EQ (f.rhythm(), c.rhythmAfter);
        EXPECT_EQ (f.panel().getUserList().getSelectedRow(), c.selectedRowAfter);
        EXPECT_EQ (f.lit(), c.litAfter);
    }
}

TEST (KWRhythmicPresetsPanel, ClickOnAUserRowLoadsItsRhythmAsOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RhythmsFixture f (2);
    auto& manager = f.manager();
    manager.sequencer.rhythmicPreset.setValue (0, notifyOnly);
    // Only the click below should be in the history, so that a single undo empties it.
    manager.undoManager.clear();

    auto* row = f.userRow (1);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->name, "Mine 2");
    GuiTestKit::click (*row, { 5.0f, 5.0f });

    EXPECT_EQ (f.rhythm(), 19);
    EXPECT_EQ (f.panel().getUserList().getSelectedRow(), 1);
    EXPECT_TRUE (f.lit().empty());
    ASSERT_TRUE (manager.undoManager.canUndo());
    manager.undoManager.undo();
    EXPECT_FALSE (manager.undoManager.canUndo());
    EXPECT_EQ (f.rhythm(), 19);
}

TEST (KWRhythmicPresetsPanel, AnIndexNamingNoRhythmLightsAndSelectsNothing)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RhythmsFixture f (2);
    // With two user rhythms the last valid index is 19. Index 25 would be row 7, which does not
    // exist, so it must not be clamped to the last row or passed on to the list as it is.
    f.manager().sequencer.rhythmicPreset.setValue (25, notifyOnly);
    EXPECT_TRUE (f.lit().empty());
    EXPECT_EQ (f.panel().getUserList().getSelectedRow(), -1);
}

TEST (KWRhythmicPresetsPanel, DisabledPanelIsVeiled)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RhythmsFixture f;
    auto& panel = f.panel();
    // The same pixel, inside a factory button, is read before and after disabling, so the veil is
    // the one difference measured.
    const auto at = panel.getFactoryButton (1).getBounds().getCentre();
    const auto open = GuiTestKit::colourAt (panel, at.x, at.y);

    panel.setEnabled (false);
    const auto veiled = GuiTestKit::colourAt (panel, at.x, at.y);
    panel.setEnabled (true);

    // Without this check, a pixel that already had the veil's colour would pass the comparison
    // below even if no veil were drawn.
    EXPECT_NE (open, veiled);
    // The expected colour is the open pixel with the dark panel colour laid over it at alpha 0xcc,
    // which is 204 of 255 or 80 percent. The tolerance of 4 per channel leaves room for rounding
    // in the blend.
    const auto expected = open.overlaidWith (KWColours::panelDark.withAlpha ((juce::uint8) 0xcc));
    EXPECT_NEAR (veiled.getRed(), expected.getRed(), 4);
    EXPECT_NEAR (veiled.getGreen(), expected.getGreen(), 4);
    EXPECT_NEAR (veiled.getBlue(), expected.getBlue(), 4);
}

} // namespace KWRhythmicPresetsPanelTests
