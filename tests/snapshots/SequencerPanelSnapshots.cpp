/*
 * Draws the sequencer panel switched on and off at two editor sizes, and the whole editor as well
 * when it is on, which makes six pictures. Each combination gets its own editor, with size,
 * patterns and on/off state set in the setup callback. The playing step and sounding chord are set
 * once the panel shows.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "helpers/ThreeVoiceChords.h"
#include "panels/sequencer/KWSequencerPanel.h"
#include "processor/KWProcessor.h"
#include "snapshots/SnapshotWriter.h"

#include <tuple>

namespace SequencerPanelSnapshots
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;
using ThreeVoiceChords::chordAt;

TEST (SnapshotSequencerPanel, BothPatternsThePlayingStepAndTheCoverWhenOff)
{
    for (const auto& [w, h] : { std::pair<int, int> { 1024, 768 }, { 800, 600 } })
    {
        const auto size = juce::String (w) + "x" + juce::String (h);

        for (const auto enabled : { true, false })
        {
            // `w = w` makes real copies: before C++20 a lambda cannot capture a structured binding
            // by its name.
            TestEditor t (Variant::plugin, [w = w, h = h, enabled] (KWProcessor& p)
                          {
                auto& m = p.manager;
                m.editorBounds.setValue ({ 0, 0, w, h }, notifyOnly);
                m.sequencer.enabled.setValue (enabled, notifyOnly);
                m.sequencer.rhythmicPreset.setValue (7, notifyOnly);
                m.sequencer.activeRange.setValue ({ 0, 27 }, notifyOnly);
                m.dice.generateSequence (false);
                m.sequencer.humanChords.setValue ({ chordAt (2, 3, 62, 0), chordAt (9, 2, 65, 1), chordAt (14, 6, 67, 2), chordAt (25, 4, 69, 0) }, notifyOnly); });

            auto& m = t.manager();
            auto& panel = t.mainView().getSequencerPanel();
            ASSERT_TRUE (GuiTestKit::pumpUntil ([&panel]
                                                { return panel.isShowing(); }));
            // The generated pattern must hold something, or the picture would show only the chords
            // set by hand.
            ASSERT_FALSE (m.sequencer.zadurOzazid.getValue().empty());

            m.renderer.currentStep.setValue (13, notifyOnly);
            KWChord sounding = chordAt (0, 1, 64, 0);
            m.renderer.playedChord.setValue ({ true, sounding }, notifyOnly);
            GuiTestKit::pumpUntil ([&panel]
                                   { return panel.getGrid().getPlayingStep() == 13; });
            // When the sequencer is on, the condition holds at once. When it is off, this waits
            // for the mask's label to reach full opacity (alpha 255), so the cover is not caught
            // half faded.
            GuiTestKit::pumpUntil ([&panel, enabled]
                                   { return enabled || panel.getSequencerMask().getNameDisplay().getLabel().findColour (juce::Label::textColourId).getAlpha() == 255; },
                                   2000);
            GuiTestKit::finishAnimations();

            const auto name = juce::String ("sequencer-") + (enabled ? "on-" : "off-") + size;
            EXPECT_TRUE (SnapshotWriter::write (panel, name));
            if (enabled)
            {
                EXPECT_TRUE (SnapshotWriter::write (t.editor(), "editor-with-sequencer-" + size));
            }
        }
    }
}

} // namespace SequencerPanelSnapshots
