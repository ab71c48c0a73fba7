/*
 * Draws the editor with the pads panel shown and some pads filled. Four chords come in through the
 * setup callback and a fifth through the sequencer afterwards; the picture waits until the panel
 * reports that last one.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "helpers/ThreeVoiceChords.h"
#include "panels/chord/KWPadsPanel.h"
#include "processor/KWProcessor.h"
#include "snapshots/SnapshotWriter.h"

namespace PadsSnapshots
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

using ThreeVoiceChords::padChord;

TEST (SnapshotPads, EditorWithThePadsShown)
{
    const KWChordList16 chords { padChord (0), padChord (3, 64), padChord (9, 67), padChord (14, 69) };
    // The callback holds `chords` by reference, so the list is declared before the editor.
    TestEditor t (Variant::plugin, [&chords] (KWProcessor& p)
                  {
                      p.manager.padsVisible.setValue (true, notifyOnly);
                      p.manager.sequencer.padChords.setValue (chords, notifyOnly); });
    auto& panel = t.mainView().getPadsPanel();
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return panel.isShowing(); }));

    // Pad 5 is not among those filled at setup (0, 3, 9, 14), so the wait below can only end once
    // this chord arrives.
    auto chord = padChord (5, 62);
    chord.mode = KWChordMode::arp;
    t.manager().sequencer.setPadChord (chord, 5);
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return panel.getPad (5)->getHasChord(); }));

    EXPECT_EQ (t.editor().getWidth(), 1024);
    EXPECT_TRUE (SnapshotWriter::write (t.editor(), "pads-1024x768"));
}

} // namespace PadsSnapshots
