/*
 * Opens one overlay per test by setting its visibility value on the manager, lets the animations
 * run out, and only then writes the whole editor as a PNG. One test uses the plugin variant, the
 * other the standalone one.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "processor/KWProcessor.h"
#include "snapshots/SnapshotWriter.h"

namespace OverlaySnapshots
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

TEST (SnapshotOverlays, About)
{
    TestEditor t (Variant::plugin);
    t.manager().infoVisible.setValue (true, notifyOnly);
    GuiTestKit::finishAnimations();
    EXPECT_TRUE (SnapshotWriter::write (t.editor(), "about"));
}

TEST (SnapshotOverlays, TempoDialog)
{
    TestEditor t (Variant::standalone);
    t.manager().tempoDialogVisible.setValue (true, notifyOnly);
    GuiTestKit::finishAnimations();
    EXPECT_TRUE (SnapshotWriter::write (t.editor(), "tempo-dialog"));
}

} // namespace OverlaySnapshots
