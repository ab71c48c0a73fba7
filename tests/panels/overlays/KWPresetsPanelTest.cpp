/*
 * Works the presets overlay as a user does, with three columns for sessions, sequences and pads,
 * and checks the lists in the presets manager, the rows on screen and the presets file. A save
 * goes from a column's name field into a list of the presets manager, then to a file that is
 * written off the message thread. The columns show these lists through models that belong to the
 * panel and go away with the editor, while the lists themselves stay. Row components belong to the
 * list boxes, so tests fetch them again through rowOf after a list has changed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "helpers/MessagePump.h"
#include "helpers/ScopedTempHome.h"
#include "panels/overlays/KWPadsPresetsModel.h"
#include "panels/overlays/KWPresetsPanel.h"
#include "panels/overlays/KWSequencerItem.h"
#include "panels/overlays/KWSequencerPresetsModel.h"
#include "panels/overlays/KWSessionItem.h"
#include "panels/overlays/KWSessionPresetsModel.h"
#include "processor/KWManager.h"
#include "processor/KWProcessor.h"
#include "processor/presets/KWPresetsStore.h"
#include "uikit/KWColours.h"

namespace KWPresetsPanelTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

/** An editor with the presets overlay open, HOME in a fresh folder (the presets file is below it). */
struct PresetsFixture
{
    // The members below are already built when this body runs, so the editor exists and its flag
    // can be set.
    PresetsFixture()
    {
        // A new view starts with this overlay closed; it opens through its flag.
        manager().presetsVisible.setValue (true, notifyOnly);
        GuiTestKit::finishAnimations();
        // Clicks and layout checks need the panel at its final place, not somewhere on its way in.
        // A timeout does not stop the fixture; the check below reports it.
        GuiTestKit::pumpUntil ([this]
                               { return panel().getBounds() == t.mainView().overlayTarget (2, true); },
                               5000);
        EXPECT_EQ (panel().getBounds(), t.mainView().overlayTarget (2, true));
    }

    KWManager& manager() const { return t.manager(); }
    KWPresetsManager& presets() const { return t.manager().presetsManager; }
    KWPresetsPanel& panel() const { return t.mainView().getPresetsPanel(); }

    // Updating the content first makes the list box match its model, even if a change has not
    // reached it yet. The result is null when the row has no component on screen or is not of type
    // Row. The list box owns the component and may reuse or replace it, so don't keep the pointer
    // across changes to the list.
    template <typename Row>
    Row* rowOf (KWPresetList& column, int r) const
    {
        auto& list = column.getPresetListBox();
        list.updateContent();
        return dynamic_cast<Row*> (list.getComponentForRowNumber (r));
    }

    // Must stay above t, so that the editor and its processor start after HOME has been redirected
    // and end before the folder goes.
    ScopedTempHome home;
    TestEditor t { Variant::plugin };
};

/** Saves through a column as a user does: the name typed, then "SAVE" clicked. */
void saveThrough (KWPresetList& column, const juce::String& name)
{
    // The second argument sends the change message, as typing would.
    column.getNameEditor().setText (name, true);
    GuiTestKit::click (column.getSaveButton());
}

TEST (KWPresetsPanel, ThreeColumnsWithTheirCaptionsAndACloseButtonThatHidesTheOverlay)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PresetsFixture f;
    auto& panel = f.panel();

    const auto columns = GuiTestKit::findAllByType<KWPresetList> (panel);
    ASSERT_EQ (columns.size(), 3u);
    EXPECT_EQ (columns[0]->getCaption(), "SAVE SESSION");
    EXPECT_EQ (columns[1]->getCaption(), "SAVE SEQUENCER");
    EXPECT_EQ (columns[2]->getCaption(), "SAVE PADS");
    // Each column ends before the next begins, so this checks the order from left to right and
    // also that none overlap.
    EXPECT_LT (columns[0]->getRight(), columns[1]->getX());
    EXPECT_LT (columns[1]->getRight(), columns[2]->getX());

    auto& close = panel.getCloseButton();
    EXPECT_EQ (close.getWidth(), close.getHeight());
    EXPECT_GT (close.getX(), columns[2]->getX());

    GuiTestKit::click (close);
    EXPECT_FALSE (f.manager().presetsVisible.getValue());
}

TEST (KWPresetsPanel, EachListIsDrivenByAModelOfThePanelThatLivesWithTheEditor)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PresetsFixture f;
    auto& panel = f.panel();

    // Each list box must point to the model held by this very panel, and each model to the presets
    // or the manager of this processor.
    EXPECT_EQ (panel.getSessionColumn().getPresetListBox().getModel(), &panel.getSessionPresetsModel());
    EXPECT_EQ (panel.getSequencerColumn().getPresetListBox().getModel(), &panel.getSequencerPresetsModel());
    EXPECT_EQ (panel.getPadsColumn().getPresetListBox().getModel(), &panel.getPadsPresetsModel());
    EXPECT_EQ (panel.getSessionPresetsModel().presets, &f.presets());
    EXPECT_EQ (panel.getSequencerPresetsModel().manager, &f.manager());
    EXPECT_EQ (panel.getPadsPresetsModel().presets, &f.presets());

    // The lists stay with the presets manager: closing the editor drops the models, a new editor
    // shows the same rows through new ones, and changes made meanwhile reach nothing that is gone.
    saveThrough (panel.getSessionColumn(), "kept");
    f.t.closeEditor();
    // With no editor open, the list becomes "kept", "while closed". Deleting index 0 removes
    // "kept", so the new editor must show exactly one row.
    f.presets().saveSessionPreset ("while closed");
    f.presets().deleteSessionPreset (0);
    f.t.openEditor();

    // Fetched again, because the earlier panel reference ended with the closed editor.
    auto& reopened = f.t.mainView().getPresetsPanel();
    // A new model starts with no export folder; it takes over nothing from the one before it.
    EXPECT_TRUE (reopened.getSequencerPresetsModel().lastExportFolder == juce::File());
    auto& sessions = reopened.getSessionPresetsModel();
    EXPECT_EQ (sessions.getNumRows(), 1);
    // Passing no existing component asks the model to create one. The caller then owns it, hence
    // the unique_ptr.
    std::unique_ptr<juce::Component> row (sessions.refreshComponentForRow (0, false, nullptr));
    auto* item = dynamic_cast<KWSessionItem*> (row.get());
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->name, "while closed");
}

TEST (KWPresetsPanel, SaveWithANameAppendsAndClearsTheFieldWithoutOneSavesNothing)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PresetsFixture f;
    auto& panel = f.panel();
    auto& presets = f.presets();

    struct Case
    {
        const char* name;
        KWPresetList& column;
        // A function rather than a stored list, so each call reads the names as they are at that
        // moment.
        std::function<std::vector<juce::String>()> names;
    };

    // Generic, because the three lists hold different preset types that share only the name member
    // used here.
    const auto namesOf = [] (const auto& list)
    {
        std::vector<juce::String> names;
        for (const auto& p : list)
            names.push_back (p.name);
        return names;
    };

    const Case cases[] = {
        { "sessions", panel.getSessionColumn(), [&]
          { return namesOf (presets.sessionPresets.getValue()); } },
        { "sequences", panel.getSequencerColumn(), [&]
          { return namesOf (presets.sequencerPresets.getValue()); } },
        { "pads", panel.getPadsColumn(), [&]
          { return namesOf (presets.padsPresets.getValue()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // An empty name must add nothing, neither to the stored list nor to the rows that the
        // model reports.
        saveThrough (c.column, "");
        EXPECT_TRUE (c.names().empty());
        EXPECT_EQ (c.column.getPresetListBox().getModel()->getNumRows(), 0);

        saveThrough (c.column, "First");
        saveThrough (c.column, "Second");
        EXPECT_EQ (c.names(), (std::vector<juce::String> { "First", "Second" }));
        EXPECT_TRUE (c.column.getNameEditor().getText().isEmpty());
        // The second preset has a component on screen, so the save reached the list box as well as
        // the stored data.
        EXPECT_NE (f.rowOf<juce::Component> (c.column, 1), nullptr);
    }

    // A new sequence is bound to no slot.
    EXPECT_EQ (presets.sequencerPresets.getValue()[0].padIndex, KWSequencerPreset::noPad);
    auto* row = f.rowOf<KWSequencerItem> (panel.getSequencerColumn(), 0);
    ASSERT_NE (row, nullptr);
    // A sequence without a pad shows as "-" in the combo box.
    EXPECT_EQ (row->padCombo.getText(), "-");
}

TEST (KWPresetsPanel, PadBindingChosenInARowIsInThePresetsFileAtOnce)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PresetsFixture f;
    auto& column = f.panel().getSequencerColumn();
    saveThrough (column, "Verse");
    saveThrough (column, "Chorus");

    struct Case
    {
        const char* text;
        int padIndex;
    };

    // The text counts pads from 1 and the index from 0, so "3" is stored as 2 and "16" as 15. The
    // "-" comes last, so it has to clear a binding that was really set.
    for (const auto& c : { Case { "3", 2 }, Case { "16", 15 }, Case { "-", KWSequencerPreset::noPad } })
    {
        SCOPED_TRACE (c.text);
        // Fetched in each round, since the change of the round before may have replaced the row.
        auto* row = f.rowOf<KWSequencerItem> (column, 1);
        ASSERT_NE (row, nullptr);

        // The item is found by its text, so the test does not depend on how ids are assigned. The
        // synchronous notification runs the change handler before the call returns, so the checks
        // below see its effect.
        for (int i = 0; i < row->padCombo.getNumItems(); ++i)
            if (row->padCombo.getItemText (i) == c.text)
                row->padCombo.setSelectedId (row->padCombo.getItemId (i), juce::sendNotificationSync);

        EXPECT_EQ (f.presets().sequencerPresets.getValue()[1].padIndex, c.padIndex);

        // Another instance starting now reads the binding from the file: nothing waits for a
        // later save, so nothing is lost when this one ends first.
        KWProcessor other;
        const auto stored = other.manager.presetsManager.sequencerPresets.getValue();
        ASSERT_EQ (stored.size(), 2u);
        EXPECT_EQ (stored[1].padIndex, c.padIndex);
        // The other row must stay unbound, which shows that the choice went to the right preset.
        EXPECT_EQ (stored[0].padIndex, KWSequencerPreset::noPad);
    }
}

TEST (KWPresetsPanel, DoubleClickOnARowLoadsItAndClosesTheDeleteButtonDeletesWithoutLoading)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PresetsFixture f;
    auto& manager = f.manager();
    auto& column = f.panel().getSessionColumn();

    // Each session is saved with its own number of steps, 12 and then 20, so the value tells later
    // which one was loaded.
    manager.sequencer.steps.setValue (12, notifyOnly);
    saveThrough (column, "Twelve");
    manager.sequencer.steps.setValue (20, notifyOnly);
    saveThrough (column, "Twenty");

    // The delete button of row 0 removes that preset and loads nothing.
    auto* first = f.rowOf<KWSessionItem> (column, 0);
    ASSERT_NE (first, nullptr);
    GuiTestKit::click (first->deleteButton);
    ASSERT_EQ (f.presets().sessionPresets.getValue().size(), 1u);
    EXPECT_EQ (f.presets().sessionPresets.getValue()[0].name, "Twenty");
    // Loading the deleted "Twelve" would have set 12.
    EXPECT_EQ (manager.sequencer.steps.getValue(), 20);
    EXPECT_TRUE (manager.presetsVisible.getValue());

    // Neither preset holds 7, so a return to 20 can only come from loading "Twenty".
    manager.sequencer.steps.setValue (7, notifyOnly);
    // Row 0 now stands for another preset, so the pointer from before the deletion is not used
    // again.
    auto* remaining = f.rowOf<KWSessionItem> (column, 0);
    ASSERT_NE (remaining, nullptr);
    EXPECT_EQ (remaining->name, "Twenty");

    // Clicks on the row reach the list box through the row.
    GuiTestKit::doubleClick (*remaining, { 5.0f, 5.0f });
    EXPECT_EQ (manager.sequencer.steps.getValue(), 20);
    EXPECT_FALSE (manager.presetsVisible.getValue());
}

TEST (KWPresetsPanel, LoadedSequenceRowIsHighlightedWhateverRowIsSelected)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PresetsFixture f;
    auto& column = f.panel().getSequencerColumn();
    saveThrough (column, "A");
    saveThrough (column, "B");

    // B was saved last and counts as the loaded sequence. Selecting row 0 in the list box
    // separates the two notions, so the highlight must stay on row 1.
    column.getPresetListBox().selectRow (0);
    auto* a = f.rowOf<KWSequencerItem> (column, 0);
    auto* b = f.rowOf<KWSequencerItem> (column, 1);
    ASSERT_TRUE (a != nullptr && b != nullptr);
    EXPECT_FALSE (a->selected);
    EXPECT_TRUE (b->selected);
}

TEST (KWPresetsPanel, DraggingTheMidiButtonWritesOneFileAndStartsOneDragPerPress)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PresetsFixture f;
    auto& column = f.panel().getSequencerColumn();
    saveThrough (column, "Drag me");

    juce::Array<juce::File> dragged;
    auto& model = f.panel().getSequencerPresetsModel();
    // The hook is replaced by one that only records the file, so no drag of the window system
    // starts. It refers to the local array, which is destroyed before the fixture, so the former
    // hook is put back at the end of the test.
    const auto previous = model.startExternalDrag;
    model.startExternalDrag = [&dragged] (const juce::File& file, juce::Component*)
    { dragged.add (file); };

    auto* row = f.rowOf<KWSequencerItem> (column, 0);
    ASSERT_NE (row, nullptr);
    auto& button = row->dragButton;
    const auto centre = button.getLocalBounds().getCentre().toFloat();

    // Many drag events in each press, as X11 keeps sending them while the file is dragged.
    GuiTestKit::drag (button, centre, centre + juce::Point<float> (-120.0f, 0.0f), 12);
    // Twelve steps in one press must give one file. This has to hold before element 0 is read
    // below.
    ASSERT_EQ (dragged.size(), 1);
    EXPECT_TRUE (dragged[0].existsAsFile());
    EXPECT_GT (dragged[0].getSize(), 0);

    // A new press may start a drag again, so the limit applies to each press and not to the life
    // of the button.
    GuiTestKit::drag (button, centre, centre + juce::Point<float> (-120.0f, 0.0f), 12);
    EXPECT_EQ (dragged.size(), 2);

    // A plain click starts no drag (in a plug-in it does nothing at all).
    GuiTestKit::click (button);
    EXPECT_EQ (dragged.size(), 2);

    // The exported files are real ones on disk, so the test removes them itself.
    for (const auto& file : dragged)
        file.deleteFile();

    model.startExternalDrag = previous;
}

TEST (KWPresetsPanel, AWriteThatFailsShowsOneLineUnderItsColumnUntilAGoodOne)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PresetsFixture f;
    const auto file = f.presets().presetsFile;
    // Same order as the lines that shown returns, so one index serves for the column and its line.
    KWPresetList* columns[] = { &f.panel().getSessionColumn(), &f.panel().getSequencerColumn(), &f.panel().getPadsColumn() };

    const auto shown = [&]
    {
        // One entry for each column, empty when the label is hidden, whatever text it may still
        // hold.
        juce::StringArray lines;
        for (auto* column : columns)
            lines.add (column->getStatusLabel().isVisible() ? column->getStatusLabel().getText() : juce::String());
        return lines;
    };

    EXPECT_EQ (shown(), juce::StringArray ("", "", ""));

    // The file is rewritten off the message thread: what a save did shows once that is done.
    const auto settle = []
    { return MessagePump::runUntil ([]
                                    { return ! KWPresetsStore::anyWriting(); }); };

    // Each round blocks one column and saves well through the next: sessions then sequencer,
    // sequencer then pads, pads then sessions.
    for (int failing = 0; failing < 3; ++failing)
    {
        SCOPED_TRACE (failing);

        // A folder in the file's place: the list shows the preset, the line says it is not in the file.
        ASSERT_TRUE (file.deleteRecursively());
        // A file cannot be written where a folder of the same name stands, so the save below
        // fails.
        ASSERT_TRUE (file.createDirectory());
        saveThrough (*columns[failing], "blocked " + juce::String (failing));
        ASSERT_TRUE (settle());

        const auto lines = shown();
        // The line must appear under the column whose save failed and under no other.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ (lines[c].isNotEmpty(), c == failing) << lines.joinIntoString ("|");

        auto& list = columns[failing]->getPresetListBox();
        // The line has to fit inside the column, below the list and not over it.
        EXPECT_LT (columns[failing]->getStatusLabel().getBottom(), columns[failing]->getHeight());
        EXPECT_LE (list.getBottom(), columns[failing]->getStatusLabel().getY()) << "the line is under the list";

        ASSERT_TRUE (file.deleteRecursively());
        // The good save goes through a different column, with 2 wrapping round to 0. The line of
        // the failed column must go away all the same, since its change is written along with this
        // one.
        saveThrough (*columns[(failing + 1) % 3], "good " + juce::String (failing));
        ASSERT_TRUE (settle());
        EXPECT_EQ (shown(), juce::StringArray ("", "", ""));
    }

    // The change made while the file was blocked reached it with the good one (the file itself
    // was taken away before each round).
    const auto contents = KWPresetsFile (file).read();
    // Only the last round is left: "blocked 2" from the pads column and "good 2" from the sessions
    // column. Names from earlier rounds went with the deleted file, so a write adds the changes
    // still waiting to what the file holds instead of writing everything ever saved.
    ASSERT_EQ (contents.pads.size(), 1u);
    EXPECT_EQ (contents.pads[0].name, "blocked 2");
    ASSERT_EQ (contents.sessions.size(), 1u);
    EXPECT_EQ (contents.sessions[0].name, "good 2");
}

TEST (KWPresetsPanel, AMidiExportSaysUnderTheSequenceColumnWhichFileItWroteOrWhyNoneWithoutAWindow)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PresetsFixture f;
    auto& column = f.panel().getSequencerColumn();
    saveThrough (column, "Verse");
    auto& model = f.panel().getSequencerPresetsModel();
    auto& label = column.getStatusLabel();
    const auto shown = [&]
    { return label.isVisible() ? label.getText() : juce::String(); };
    const auto colour = [&]
    { return label.findColour (juce::Label::textColourId); };

    // A folder under the target's name makes the export fail while writing.
    const auto taken = f.home.folder().getChildFile ("taken.mid");
    ASSERT_TRUE (taken.createDirectory());
    // Counted before the first export, so that any alert window opened by a failure would raise
    // the number.
    const auto windows = juce::TopLevelWindow::getNumTopLevelWindows();
    // An empty file as the result stands for a failed export; the reason is given only in the
    // column's line.
    EXPECT_EQ (model.finishExport (juce::URL (taken), f.presets().readSequencerPreset (0)), juce::File());
    EXPECT_EQ (shown(), "MIDI export failed: taken.mid not written");
    EXPECT_EQ (colour(), KWColours::alert);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windows) << "no alert window";

    // Given without an extension, so the export has to add ".mid" itself. Both the returned file
    // and the message carry the full name.
    const auto fine = f.home.folder().getChildFile ("fine");
    EXPECT_EQ (model.finishExport (juce::URL (fine), f.presets().readSequencerPreset (0)), fine.withFileExtension ("mid"));
    EXPECT_EQ (shown(), "MIDI exported: fine.mid");
    EXPECT_EQ (colour(), KWColours::textDim) << "no fault";

    // The same target once more: fine.mid now exists, and the export refuses to overwrite it. The
    // colour must also change back from the dim one to the alert one.
    EXPECT_EQ (model.finishExport (juce::URL (fine), f.presets().readSequencerPreset (0)), juce::File());
    EXPECT_EQ (shown(), "MIDI export failed: fine.mid already exists");
    EXPECT_EQ (colour(), KWColours::alert);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windows) << "no alert window";
}

TEST (KWPresetsPanel, PadsSaveRequestPutsTheFocusInThePadsNameField)
{
    GUI_TEST_REQUIRE_DISPLAY();
    PresetsFixture f;
    // The request is a signal of the presets manager, so it can come from outside the panel. The
    // focus may arrive later, hence the wait. The false below asks for focus on the field itself,
    // not on a child of it.
    f.presets().padsSaveRequested.emit();
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return f.panel().getPadsColumn().getNameEditor().hasKeyboardFocus (false); },
                                        5000));
}

} // namespace KWPresetsPanelTests
