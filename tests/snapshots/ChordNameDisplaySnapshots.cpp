/*
 * Shows the sequencer's cover in a plain host window, sets a minor triad as the played chord in
 * the processor's model, and pictures the host once the chord name is opaque and the ring is
 * running.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "helpers/PatternChords.h"
#include "panels/sequencer/KWSequencerMask.h"
#include "processor/KWProcessor.h"
#include "snapshots/SnapshotWriter.h"
#include "tests/uikit/widgets/WidgetTestHost.h"

#include <memory>

namespace ChordNameDisplaySnapshots
{
using KWWriteFlags::notifyOnly;

TEST (SnapshotChordNameDisplay, ThePlayedChordOverTheRing)
{
    // The sequencer's cover, 1000 x 300, on a processor's model.
    KWProcessor processor;
    WidgetTestHost host { 1000, 300 };
    auto mask = std::make_unique<KWSequencerMask> (processor.manager);
    host.show (*mask, { 0, 0, 1000, 300 });
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&mask]
                                        { return mask->isShowing(); }));

    processor.manager.renderer.playedChord.setValue ({ true, PatternChords::minorTriad() }, notifyOnly);
    // The alpha of the label's text colour tells how far the name has faded in; 255 is fully
    // opaque.
    const auto alpha = [&mask]
    { return mask->getNameDisplay().getLabel().findColour (juce::Label::textColourId).getAlpha(); };
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return alpha() == 255 && mask->getCircle().getFrameCounter() > 10; }));
    EXPECT_TRUE (SnapshotWriter::write (host, "chord-name-display"));
    // The cover goes first, while the host that shows it and the processor whose manager it was
    // given still exist.
    mask.reset();
}

} // namespace ChordNameDisplaySnapshots
