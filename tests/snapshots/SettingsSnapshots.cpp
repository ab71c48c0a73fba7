/*
 * Draws the open settings in both variants, each at two editor sizes. Fake MIDI devices replace
 * the machine's own in the setup callback, so the lists do not depend on the hardware. One output
 * is then enabled, and the same editor is resized for the second picture.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/FakeMidiDevices.h"
#include "helpers/GuiTestKit.h"
#include "processor/KWMidiManager.h"
#include "processor/KWProcessor.h"
#include "snapshots/SnapshotWriter.h"

#include <memory>

namespace SettingsSnapshots
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

TEST (SnapshotSettings, OpenInBothVariants)
{
    for (const auto variant : { Variant::plugin, Variant::standalone })
    {
        // Two outputs and one input of our own, so the lists show rows whatever the machine has.
        TestEditor t (variant, [] (KWProcessor& p)
                      {
                          auto devices = std::make_unique<FakeMidiDevices>();
                          // Gives "Out 0" and "Out 1" with the identifiers "out0" and "out1".
                          for (int i = 0; i < 2; ++i)
                              devices->outputs.add ({ "Out " + juce::String (i), "out" + juce::String (i) });
                          devices->inputs.add ({ "In 0", "in0" });
                          p.manager.midiManager.useDevices (std::move (devices)); });
        t.manager().settingsVisible.setValue (true, notifyOnly);
        GuiTestKit::finishAnimations();
        t.manager().midiManager.setOutputEnabled (0, true);

        for (const auto size : { juce::Point<int> (1024, 768), juce::Point<int> (640, 480) })
        {
            t.editor().setSize (size.x, size.y);
            GuiTestKit::finishAnimations();
            GuiTestKit::pumpBriefly();
            // Variant and width together keep the four names distinct, as the writer refuses a
            // name used twice.
            EXPECT_TRUE (SnapshotWriter::write (t.editor(), juce::String ("settings-") + GuiTestKit::nameOf (variant) + "-" + juce::String (size.x)));
        }
    }
}

} // namespace SettingsSnapshots
