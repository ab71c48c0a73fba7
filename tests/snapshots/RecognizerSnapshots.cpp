/*
 * Draws the recognizer overlay in two outcomes, with results and with a failed analysis, at two
 * editor sizes. No audio is analysed: the test fills in the results and calls the panel's own
 * handlers. Each size gets a fresh editor, so the failure of one pass does not show in the next.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "panels/overlays/KWRecognizerPanel.h"
#include "processor/KWProcessor.h"
#include "snapshots/SnapshotWriter.h"

namespace RecognizerSnapshots
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

TEST (SnapshotRecognizer, OverlayWithResultsAndWithoutAScale)
{
    for (const auto size : { juce::Point<int> (1024, 768), juce::Point<int> (800, 600) })
    {
        TestEditor t (Variant::plugin);
        t.editor().setSize (size.x, size.y);
        t.manager().recognizerVisible.setValue (true, notifyOnly);
        GuiTestKit::finishAnimations();
        auto& panel = t.mainView().getRecognizerPanel();
        ASSERT_TRUE (panel.isShowing());

        // The results must be stored before the panel is told that they are ready.
        t.manager().recognizer.results = { { 1, 0, 0.1f }, { 2, 9, 0.1f }, { 10, 2, 0.2f } };
        panel.resultsReady();
        GuiTestKit::pumpBriefly();
        const auto suffix = juce::String (size.x) + "x" + juce::String (size.y);
        EXPECT_TRUE (SnapshotWriter::write (t.editor(), "recognizer-results-" + suffix));

        panel.getResults()->setVisible (false);
        panel.analysisFailed();
        EXPECT_TRUE (SnapshotWriter::write (t.editor(), "recognizer-no-scale-" + suffix));
    }
}

} // namespace RecognizerSnapshots
