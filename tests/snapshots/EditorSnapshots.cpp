/*
 * Pictures the whole editor in the plugin and the standalone variant: shrunk to its smallest size,
 * at its full and collapsed sizes, and with each of the seven overlays open. Every case starts
 * from a new editor, so no state carries over. The file name is put together from the variant, the
 * size and, where there is one, the overlay, which keeps the pictures apart.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "helpers/OverlayFlags.h"
#include "processor/KWProcessor.h"
#include "snapshots/SmallestEditor.h"
#include "snapshots/SnapshotWriter.h"

namespace EditorSnapshots
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

using OverlayFlags::flagOf;

TEST (SnapshotEditor, WholeEditorAtItsSmallestSize)
{
    for (const auto variant : { Variant::plugin, Variant::standalone })
    {
        TestEditor t (variant);
        // shrink returns the size it reached as text, which serves both the check and the file
        // name.
        const auto smallest = SmallestEditor::shrink (t.editor());
        EXPECT_EQ (smallest, "256x192");
        EXPECT_TRUE (SnapshotWriter::write (t.editor(), juce::String ("editor-") + GuiTestKit::nameOf (variant) + "-" + smallest));
    }
}

// Turns an overlay's kind into the last part of its file name; 5 gives "tempo". The kinds start at
// 1, so entry 0 is a filler. The kind must lie within the table, and the order must match the
// kinds that flagOf takes.
const char* overlayName (int kind)
{
    static const char* names[] = { "", "settings", "presets", "about", "recognizer", "tempo", "note-presets", "rhythmic-presets" };
    return names[kind];
}

TEST (SnapshotEditor, WholeEditorInBothDeliverablesAndBothSizes)
{
    for (const auto variant : { Variant::plugin, Variant::standalone })
    {
        for (const auto collapsed : { false, true })
        {
            TestEditor t (variant, [&] (KWProcessor& p)
                          {
                p.manager.collapsed.setValue (collapsed, notifyOnly);
                p.manager.editorBounds.setValue (collapsed ? juce::Rectangle<int> (0, 0, 820, 615) : juce::Rectangle<int> (0, 0, 1024, 768), notifyOnly); });

            // Read back from the editor and not from the requested bounds, so the check shows that
            // the model's values took effect.
            const auto size = juce::String (t.editor().getWidth()) + "x" + juce::String (t.editor().getHeight());
            EXPECT_EQ (size, collapsed ? "820x615" : "1024x768");
            EXPECT_TRUE (SnapshotWriter::write (t.editor(), juce::String ("editor-") + GuiTestKit::nameOf (variant) + "-" + size));
        }
    }
}

TEST (SnapshotEditor, EachOverlayOpen)
{
    for (const auto variant : { Variant::plugin, Variant::standalone })
    {
        // The upper bound is the last index of the table in overlayName; a new overlay needs both
        // changed together.
        for (int kind = 1; kind <= 7; ++kind)
        {
            TestEditor t (variant);
            t.manager().sequencer.enabled.setValue (true, notifyOnly);
            flagOf (t.manager(), kind).setValue (true, notifyOnly);
            GuiTestKit::finishAnimations();

            // The delayed repaint that draws the shadow of the settings and the tempo dialog.
            GuiTestKit::pumpUntil ([&]
                                   { return t.mainView().getOverlayPanel (kind)->isVisible(); });

            // The size in this name is fixed text. No bounds are set in this test, so it relies on
            // the size at which a new editor opens.
            EXPECT_TRUE (SnapshotWriter::write (t.editor(), juce::String ("editor-") + GuiTestKit::nameOf (variant) + "-1024x768-overlay" + juce::String (kind) + "-" + overlayName (kind)));
        }
    }
}

} // namespace EditorSnapshots
