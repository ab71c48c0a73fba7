#pragma once

#include "helpers/GuiTestKit.h"
#include "panels/sequencer/KWSequencerSteps.h"
#include "processor/KWProcessor.h"
#include "tests/uikit/widgets/WidgetTestHost.h"

#include <memory>

/** The sequencer grid alone on a processor's model, in a window on the desktop: what the grid's
    tests and its snapshots draw on.
*/
struct SequencerGridHost
{
    /** A grid of stepCount steps, active up to lastActiveStep (the last step when negative). */
    explicit SequencerGridHost (int stepCount = 16, int width = 1000, int height = 100, int lastActiveStep = -1)
        : host (width, height)
    {
        sequencer().steps.setValue (stepCount, KWWriteFlags::notifyOnly);
        sequencer().activeRange.setValue ({ 0, lastActiveStep < 0 ? stepCount - 1 : lastActiveStep }, KWWriteFlags::notifyOnly);
        grid = std::make_unique<KWSequencerSteps> (manager());
        host.show (*grid, { 0, 0, width, height });
        GuiTestKit::pumpUntil ([this]
                               { return grid->isShowing(); });
    }

    ~SequencerGridHost() { grid.reset(); }

    KWManager& manager() { return processor.manager; }
    KWSequencerModel& sequencer() { return processor.manager.sequencer; }

    KWProcessor processor;
    WidgetTestHost host;
    std::unique_ptr<KWSequencerSteps> grid;
};
