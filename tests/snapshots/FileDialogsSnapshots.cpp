#include <gtest/gtest.h>

#include "helpers/FrameworkDialogs.h"
#include "helpers/GuiTestKit.h"
#include "panels/overlays/KWRecognizerPanel.h"
#include "panels/overlays/KWSequencerPresetsModel.h"
#include "snapshots/SnapshotWriter.h"

namespace FileDialogsSnapshots
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

/** Pictures the alert that shows after `button` of the dialog is clicked, then cancels it. */
void writeAlertOf (juce::Component& dialog, const juce::String& button, const juce::String& fileName)
{
    auto* clicked = GuiTestKit::findButtonByText (dialog, button);
    ASSERT_NE (clicked, nullptr) << button;
    clicked->triggerClick();

    auto* alert = FrameworkDialogs::waitForAlert();
    ASSERT_NE (alert, nullptr) << "no alert after " << button;
    EXPECT_TRUE (SnapshotWriter::write (*alert, fileName));
    alert->exitModalState (0);
    EXPECT_TRUE (GuiTestKit::pumpUntil ([]
                                        { return FrameworkDialogs::shownAlert() == nullptr; },
                                        10000));
}

// What JUCE draws for the program where the platform has no file dialog of its own, while an
// editor is open (its look is the default one): the export dialog with its new-folder and
// overwrite questions, and the recognizer's open dialog.
TEST (SnapshotFileDialogs, ExportDialogItsQuestionsAndTheOpenDialog)
{
    TestEditor t (Variant::standalone);

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Dialogs");
    const auto existing = folder.getChildFile ("Tonewisp Sequence.mid");
    ASSERT_TRUE (folder.getChildFile ("Takes").createDirectory());
    ASSERT_TRUE (existing.replaceWithText ("MThd"));
    ASSERT_TRUE (folder.getChildFile ("Chords in C.wav").replaceWithText ("RIFF"));

    {
        FrameworkDialogs::FileDialog dialog ("Export sequencer as MIDI file...", KWSequencerPresetsModel::exportDialogFlags, existing, "*.mid");
        ASSERT_TRUE (dialog.show());
        EXPECT_TRUE (SnapshotWriter::write (dialog.box(), "file-dialog-export"));

        writeAlertOf (dialog.box(), "New Folder", "file-dialog-new-folder-alert");
        writeAlertOf (dialog.box(), "Save", "file-dialog-overwrite-alert");
    }

    {
        FrameworkDialogs::FileDialog dialog ("Open", KWRecognizerPanel::openDialogFlags, folder, KWRecognizerPanel::openDialogPatterns);
        ASSERT_TRUE (dialog.show());
        EXPECT_TRUE (SnapshotWriter::write (dialog.box(), "file-dialog-open"));
    }

    folder.deleteRecursively();
}

} // namespace FileDialogsSnapshots
