/*
 * Pictures the header alone in the plugin and the standalone variant, with the tempo set to 128
 * beforehand so that the pictures do not depend on the default tempo.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWHeaderPanel.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "processor/KWProcessor.h"
#include "snapshots/SnapshotWriter.h"

namespace HeaderSnapshots
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

TEST (SnapshotHeader, TheHeaderInBothVariants)
{
    for (const auto variant : { Variant::plugin, Variant::standalone })
    {
        TestEditor t (variant, [] (KWProcessor& p)
                      { p.manager.renderer.bpm.setValue (128.0, notifyOnly); });
        auto& header = t.mainView().getHeader();
        // The header is laid out inside the main view, so its height is checked before a picture
        // of some other layout is written.
        ASSERT_EQ (header.getHeight(), 64);
        EXPECT_TRUE (SnapshotWriter::write (header, juce::String ("header-") + GuiTestKit::nameOf (variant)));
    }
}

} // namespace HeaderSnapshots
