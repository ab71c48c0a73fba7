#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <iostream>

#include "helpers/GuiTestKit.h"
#include "helpers/ScopedTempHome.h"
#include "snapshots/SnapshotWriter.h"

/** The snapshot program: writes PNG pictures of the editor, its overlays, panels, widgets and
    icons into the folder given as its argument, on the display it finds. Not a test: it exists
    to be looked at (scripts/snapshots.sh). It fails when there is no display or any picture
    cannot be written, and lists the pictures it wrote. GoogleTest runs the writers and reports
    where one went wrong; --gtest_filter picks some of them.
*/
int main (int argc, char** argv)
{
    // Pictures of a fresh instance: no user's presets or state.
    ScopedTempHome home;

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);

    if (argc != 2)
    {
        std::cerr << "usage: TonewispSnapshots <folder for the PNG files> [--gtest_filter=...]" << std::endl;
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    if (! folder.createDirectory())
    {
        std::cerr << "TonewispSnapshots: cannot create " << folder.getFullPathName() << std::endl;
        return 1;
    }

    if (! GuiTestKit::hasDisplay())
    {
        std::cerr << "TonewispSnapshots: no display (no X server answers at DISPLAY=\""
                  << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) << "\"): run it under xvfb-run" << std::endl;
        return 1;
    }

    SnapshotWriter::setFolder (folder);
    const auto result = RUN_ALL_TESTS();

    std::cout << SnapshotWriter::written().size() << " pictures written into " << folder.getFullPathName() << ":" << std::endl;
    for (const auto& name : SnapshotWriter::written())
        std::cout << "  " << name << std::endl;

    return result;
}
