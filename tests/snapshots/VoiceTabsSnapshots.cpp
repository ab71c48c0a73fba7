/*
 * Writes snapshot pictures of the velocity tab and of the chord-mode tab in its three modes, as
 * they look in a large and a small window. For each window size a new processor's dice model is
 * filled with varied values, the tab sizes are computed from the window, and each tab is put in a
 * temporary host and written under a name that holds the window size. The chord-mode pictures come
 * from one component, switched through the model between them.
 */
#include <gtest/gtest.h>

#include "core/KWTheoryTables.h"
#include "helpers/GuiTestKit.h"
#include "panels/chord/KWArpTimeEditor.h"
#include "panels/chord/KWVelocityEditor.h"
#include "processor/KWProcessor.h"
#include "snapshots/SnapshotWriter.h"
#include "tests/uikit/widgets/WidgetTestHost.h"

namespace VoiceTabsSnapshots
{
using KWWriteFlags::notifyOnly;

/** The sizes the chord editor gives its velocity tab and its chord-mode tab in a W × H window. */
struct TabSizes
{
    explicit TabSizes (int W, int H)
    {
        // The height is rounded twice, first for the panel and then for the tab: a window 768 high
        // gives 305 and 192, one 384 high gives 152 and 96.
        const auto panelHeight = juce::roundToInt (0.3965f * (float) H);
        const auto h = juce::roundToInt (0.63f * (float) panelHeight);
        velocity = { juce::roundToInt (0.3216f * (float) W), h };
        chordMode = { juce::roundToInt (0.334f * (float) W), h };
    }

    juce::Point<int> velocity, chordMode;
};

/** A model with voices worth looking at: a four-note chord (the top row masked), varied values. */
void fillModel (KWDiceModel& dice)
{
    for (size_t i = 0; i < chordTypeTable.size(); ++i)
        if (chordTypeTable[i].noteCount == 4)
        {
            dice.chord.setValue ((int) i, notifyOnly);
            break;
        }

    dice.velocities.setValue ({ { 110, 72, 95, 40, 100 } }, notifyOnly);
    dice.timings.setValue ({ { 0, 20, 45, 80, 0 } }, notifyOnly);
    dice.syncTimings.setValue ({ { 12, 7, 5, 0, 12 } }, notifyOnly);
    dice.arpeggiatorMode.setValue (KWArpeggiatorMode::upAndDown, notifyOnly);
    dice.arpeggiatorSwing.setValue (40, notifyOnly);
    dice.velocitiesLock.setValue (true, notifyOnly);
}

void snapshot (juce::Component& tab, juce::Point<int> size, const juce::String& name)
{
    WidgetTestHost host (size.x, size.y);
    host.show (tab, { 0, 0, size.x, size.y });
    GuiTestKit::pumpBriefly();
    EXPECT_TRUE (SnapshotWriter::write (host, name));
    // The host ends with this call but the tab lives on: the chord-mode tab is shown again in a
    // new host for the next mode.
    host.removeChildComponent (&tab);
}

TEST (SnapshotVoiceTabs, EachTabAtTheSizeOfItsEditor)
{
    for (const auto window : { juce::Point<int> (1024, 768), juce::Point<int> (512, 384) })
    {
        const TabSizes sizes (window.x, window.y);
        const auto suffix = "-" + juce::String (window.x) + "x" + juce::String (window.y);

        KWProcessor processor;
        auto& dice = processor.manager.dice;
        fillModel (dice);

        {
            KWVelocityEditor velocity (dice);
            snapshot (velocity, sizes.velocity, "voice-tab-velocity" + suffix);
        }

        KWArpTimeEditor tab (dice);
        const struct
        {
            KWChordMode mode;
            const char* name;
        } modes[] = { { KWChordMode::time, "timing" }, { KWChordMode::sync, "sync" }, { KWChordMode::arp, "arpeggiator" } };

        for (const auto& m : modes)
        {
            // Set after the tab was built, so the tab has to follow the model to show the new
            // mode.
            dice.adapter.chordMode.setValue (m.mode, notifyOnly);
            snapshot (tab, sizes.chordMode, juce::String ("voice-tab-") + m.name + suffix);
        }
    }
}

} // namespace VoiceTabsSnapshots
