/*
 * Pictures the whole editor with its chord editor at two sizes, then masks a voice of a three-note
 * chord through the model and pictures the panel alone. Each size gets an editor of its own, so
 * the masked chord of one pass does not reach the next.
 */
#include <gtest/gtest.h>

#include "core/KWTheoryTables.h"
#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "panels/chord/KWChordEditorPanel.h"
#include "processor/KWProcessor.h"
#include "snapshots/SnapshotWriter.h"

namespace ChordEditorSnapshots
{
using GuiTestKit::TestEditor;

using KWWriteFlags::notifyOnly;

TEST (SnapshotChordEditor, EditorWithTheChordEditorAtTwoSizes)
{
    for (const auto& size : { juce::Rectangle<int> (0, 0, 1024, 768), juce::Rectangle<int> (0, 0, 820, 615) })
    {
        TestEditor t (GuiTestKit::Variant::plugin, [size] (KWProcessor& p)
                      { p.manager.editorBounds.setValue (size, notifyOnly); });
        auto& panel = t.mainView().getChordEditor();
        GuiTestKit::pumpUntil ([&]
                               { return panel.isShowing(); });
        // The file names below are built from the requested size, so a picture of another size
        // must not be written under them.
        ASSERT_EQ (t.editor().getWidth(), size.getWidth());

        const auto name = juce::String (size.getWidth()) + "x" + juce::String (size.getHeight());
        EXPECT_TRUE (SnapshotWriter::write (t.editor(), "chord-editor-" + name));

        // A three-note chord type with voice 2 off: the masked rows and the masked selector.
        auto& adapter = t.manager().dice.adapter;
        // The chord type is searched by its note count instead of a fixed index, so the test does
        // not depend on the table's order. The first match wins.
        for (int i = 0; i < numChordTypes; ++i)
        {
            if (chordTypeTable[(size_t) i].noteCount == 3)
            {
                adapter.chord.setValue (i, notifyOnly);
                break;
            }
        }
        // This is a copy: the changes reach the model only when the whole value is set again.
        // Indexes start at 0, so inversions[1] is voice 2.
        auto inversions = adapter.inversions.getValue();
        inversions[1].first = false;
        inversions[0].second = 1;
        adapter.inversions.setValue (inversions, notifyOnly);
        t.manager().dice.rootTrigger.setValue (true, notifyOnly);
        GuiTestKit::pumpBriefly();
        EXPECT_TRUE (SnapshotWriter::write (panel, "chord-editor-panel-masked-" + name));
    }
}

} // namespace ChordEditorSnapshots
