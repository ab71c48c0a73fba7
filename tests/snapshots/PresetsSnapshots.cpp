/*
 * Draws the presets overlay, first with saved rows at three editor sizes, then with a long error
 * text in its status line. Presets are saved through the panel's own name editors and buttons, so
 * the rows come from real saves, while the error is set directly on the presets manager. Both
 * tests first wait for the overlay to reach its final place, then change it and let the message
 * loop run before each picture.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "helpers/ScopedTempHome.h"
#include "panels/overlays/KWPresetsPanel.h"
#include "panels/overlays/KWSequencerItem.h"
#include "processor/KWManager.h"
#include "processor/KWProcessor.h"
#include "snapshots/SmallestEditor.h"
#include "snapshots/SnapshotWriter.h"

namespace PresetsSnapshots
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

/** Saves through a column as a user does: the name typed, then "SAVE" clicked. */
void saveThrough (KWPresetList& column, const juce::String& name)
{
    // The `true` sends a text change message, so listeners hear of the name as they would of
    // typing. It must be in place before the click.
    column.getNameEditor().setText (name, true);
    GuiTestKit::click (column.getSaveButton());
}

/** Opens the presets overlay and waits until it stands in its place; false if it never does. */
bool openOverlay (TestEditor& t)
{
    t.manager().presetsVisible.setValue (true, notifyOnly);
    GuiTestKit::finishAnimations();
    return GuiTestKit::pumpUntil ([&]
                                  { return t.mainView().getPresetsPanel().getBounds() == t.mainView().overlayTarget (2, true); },
                                  5000);
}

TEST (SnapshotPresets, OverlayWithSavedRowsAtThreeSizes)
{
    // Declared before the editor, so the temporary home is set up first and outlives it.
    ScopedTempHome home;
    TestEditor t { Variant::plugin };
    auto& panel = t.mainView().getPresetsPanel();
    ASSERT_TRUE (openOverlay (t));

    for (const auto* name : { "Late night session", "Morning" })
        saveThrough (panel.getSessionColumn(), name);

    for (const auto* name : { "Verse groove", "Chorus lift", "Bridge" })
        saveThrough (panel.getSequencerColumn(), name);

    saveThrough (panel.getPadsColumn(), "Warm pads");

    auto& sequencerList = panel.getSequencerColumn().getPresetListBox();
    sequencerList.updateContent();
    // The list may have no component for row 0, or one of another type; the cast then gives null
    // and the combo is left alone.
    if (auto* row = dynamic_cast<KWSequencerItem*> (sequencerList.getComponentForRowNumber (0)))
        row->padCombo.setSelectedId (4, juce::sendNotificationSync);

    panel.getSessionColumn().getPresetListBox().selectRow (1);
    GuiTestKit::pumpBriefly();

    EXPECT_EQ (t.editor().getWidth(), 1024);
    EXPECT_TRUE (SnapshotWriter::write (t.editor(), "presets-1024x768"));

    // The same editor is resized, so the rows, the combo choice and the selection carry over.
    t.editor().setSize (800, 600);
    GuiTestKit::finishAnimations();
    GuiTestKit::pumpBriefly();
    EXPECT_TRUE (SnapshotWriter::write (t.editor(), "presets-800x600"));

    const auto smallest = SmallestEditor::shrink (t.editor());
    EXPECT_EQ (smallest, "256x192");
    EXPECT_TRUE (SnapshotWriter::write (t.editor(), "presets-" + smallest));
}

// The status line at its longest: a damaged journal kept aside under its claimed name.
TEST (SnapshotPresets, OverlayWithTheLongestStatusLine)
{
    ScopedTempHome home;
    TestEditor t { Variant::plugin };
    ASSERT_TRUE (openOverlay (t));

    auto& presets = t.manager().presetsManager;
    // No save fails here: the two values alone stand in for an error on the session list.
    presets.saveErrorList.setValue (KWPresetsManager::sessionList, notifyOnly);
    presets.saveError.setValue ("Changes damaged: kept as \"presets.xml.planted-1.28174-1.claimed.bak\"", notifyOnly);
    GuiTestKit::pumpBriefly();
    EXPECT_TRUE (SnapshotWriter::write (t.editor(), "presets-status-1024x768"));

    // The file name takes whatever size the editor ends up with.
    const auto smallest = SmallestEditor::shrink (t.editor());
    EXPECT_TRUE (SnapshotWriter::write (t.editor(), "presets-status-" + smallest));
}

} // namespace PresetsSnapshots
