/*
 * Draws the rhythmic presets overlay with three user rhythms at three editor sizes. The rhythms
 * are saved through the manager before the overlay opens. Once the overlay has reached its place,
 * a preset is chosen and a name typed, and the same editor is then resized from picture to
 * picture.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "helpers/ScopedTempHome.h"
#include "panels/overlays/KWRhythmicPresetsPanel.h"
#include "processor/KWManager.h"
#include "processor/KWProcessor.h"
#include "snapshots/SmallestEditor.h"
#include "snapshots/SnapshotWriter.h"

namespace RhythmicPresetsSnapshots
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

TEST (SnapshotRhythmicPresets, OverlayWithUserRhythmsAtThreeSizes)
{
    ScopedTempHome home;
    TestEditor t { Variant::plugin };
    auto& manager = t.manager();

    // Saves "Mine 1" to "Mine 3" under the temporary home, which is set up before the editor.
    for (int i = 0; i < 3; ++i)
        manager.presetsManager.saveRhythmicPreset ("Mine " + juce::String (i + 1));

    // The overlay belongs to the sequencer, which must be on.
    manager.sequencer.enabled.setValue (true, notifyOnly);
    manager.rhythmicPresetsVisible.setValue (true, notifyOnly);
    GuiTestKit::finishAnimations();
    auto& panel = t.mainView().getRhythmicPresetsPanel();
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return panel.getBounds() == t.mainView().overlayTarget (7, true); },
                                        5000));

    manager.sequencer.rhythmicPreset.setValue (19, notifyOnly);
    // The name is only typed, not saved, so the picture shows the editor filled in.
    panel.getNameEditor().setText ("Offbeat", true);
    GuiTestKit::pumpBriefly();

    // The next file name states this size, so the check keeps the two in agreement.
    EXPECT_EQ (t.editor().getWidth(), 1024);
    EXPECT_TRUE (SnapshotWriter::write (t.editor(), "rhythmic-presets-1024x768"));

    t.editor().setSize (800, 600);
    GuiTestKit::finishAnimations();
    GuiTestKit::pumpBriefly();
    EXPECT_TRUE (SnapshotWriter::write (t.editor(), "rhythmic-presets-800x600"));

    const auto smallest = SmallestEditor::shrink (t.editor());
    EXPECT_EQ (smallest, "256x192");
    EXPECT_TRUE (SnapshotWriter::write (t.editor(), "rhythmic-presets-" + smallest));
}

} // namespace RhythmicPresetsSnapshots
