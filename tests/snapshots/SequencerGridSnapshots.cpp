/*
 * Draws the step grid alone in a host, at two sizes, with both chord lists filled and step 13
 * playing. The values go into the sequencer and renderer, and the picture waits until the grid
 * itself reports the step.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "helpers/SequencerGridHost.h"
#include "helpers/ThreeVoiceChords.h"
#include "panels/sequencer/KWSequencerSteps.h"
#include "processor/KWProcessor.h"
#include "snapshots/SnapshotWriter.h"
#include "tests/uikit/widgets/WidgetTestHost.h"

#include <memory>
#include <tuple>

namespace SequencerGridSnapshots
{
using KWWriteFlags::notifyOnly;

using ThreeVoiceChords::chordAt;

TEST (SnapshotSequencerGrid, BothPatternsFilledAndThePlayingStepLit)
{
    for (const auto& [w, h, name] : { std::tuple<int, int, const char*> { 940, 150, "grid-1024x768" }, { 600, 96, "grid-small" } })
    {
        SequencerGridHost shown (32, w, h, 27);
        auto& manager = shown.manager();
        auto& sequencer = shown.sequencer();
        auto& host = shown.host;
        auto& grid = shown.grid;
        ASSERT_TRUE (grid->isShowing());

        KWChordList64 robot;
        // Eight chords at 0, 4, ... 28. The `chord` field cycles through 0, 1, 2: for first = 20
        // it is 20 / 4 = 5, and 5 % 3 = 2.
        for (int first = 0; first < 32; first += 4)
        {
            auto c = chordAt (first, 4, 57 + first);
            c.chord = (std::uint8_t) (first / 4 % 3);
            robot.push_back (c);
        }
        sequencer.zadurOzazid.setValue (robot, notifyOnly);
        sequencer.humanChords.setValue ({ chordAt (2, 3, 62), chordAt (8, 1, 65), chordAt (12, 6, 67), chordAt (25, 5, 69) }, notifyOnly);
        manager.dice.adapter.selectUserStep (2);
        manager.renderer.currentStep.setValue (13, notifyOnly);
        EXPECT_TRUE (GuiTestKit::pumpUntil ([&grid]
                                            { return grid->getPlayingStep() == 13; }));
        EXPECT_TRUE (SnapshotWriter::write (host, name));
        // Destroys the grid before the rest of `shown`, which goes at the end of the loop body.
        grid.reset();
    }
}

} // namespace SequencerGridSnapshots
