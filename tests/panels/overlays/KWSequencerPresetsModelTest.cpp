/*
 * Tests the model of the sequencer presets list: what rows show, pad slots, loading and deleting,
 * and the two ways a preset leaves the program as a MIDI file. The fixture saves two presets and
 * replaces the drag and file-dialog hooks with recorders, so no real drag or dialog starts. As a
 * plug-in the model drags a temporary file; as a standalone program it opens a save dialog whose
 * result goes to finishExport. Many tests call finishExport directly to check names, overwriting,
 * failures and the remembered folder, all inside a temporary home.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/KWMidiFileWriter.h"
#include "helpers/GuiTestKit.h"
#include "helpers/MessagePump.h"
#include "helpers/ScopedTempDirectory.h"
#include "helpers/ScopedTempHome.h"
#include "helpers/TestMouse.h"
#include "panels/overlays/KWSequencerPresetsModel.h"
#include "processor/KWManager.h"
#include "processor/KWProcessor.h"
#include "processor/presets/KWPresetsStore.h"

namespace KWSequencerPresetsModelTests
{
using KWWriteFlags::notifyOnly;

/** Sets JUCE's record of the plug-in client for the test's lifetime. */
struct ScopedWrapperType
{
    // The record is a static of JUCE shared by the whole process. The old value is saved in the
    // initialiser, before the body overwrites it, and the destructor puts it back even when an
    // ASSERT leaves the test early.
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
        : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    }

    ~ScopedWrapperType() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous; }

    juce::AudioProcessor::WrapperType previous;
};

class SequencerPresetsModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One chord with a single enabled inversion, at note 60 for two steps, gives the exported
        // files something to contain.
        KWChord chord;
        chord.mode = KWChordMode::time;
        chord.note = 60;
        chord.inversions[0].enabled = 1;
        chord.steps = 2;
        manager.sequencer.humanChords.setValue ({ chord }, notifyOnly);
        manager.sequencer.activeRange.setValue ({ 0, 3 }, notifyOnly);

        // "first" has no pad slot, which is stored as 16, and "second" has slot 0, shown as "1".
        // The preset saved last is the one marked as loaded, so row 1 starts with the mark.
        presets.saveSequencerPreset ("first", 16);
        presets.saveSequencerPreset ("second", 0);

        // The file is rewritten off the message thread: the tests start once that is done.
        ASSERT_TRUE (MessagePump::runUntil ([]
                                            { return ! KWPresetsStore::anyWriting(); }));

        // Records the file instead of starting a system drag, so an empty list means that the
        // model never got as far as dragging.
        model.startExternalDrag = [this] (const juce::File& f, juce::Component*)
        { dragged.add (f); };
        model.launchChooser = [this] (juce::FileChooser&, std::function<void (const juce::FileChooser&)> callback)
        {
            // The callback is kept rather than run, so a test decides when the dialog closes.
            ++launched;
            pendingCallback = std::move (callback);
        };
    }

    // Works as a list box does: the old component is handed to the model, and whatever comes back
    // is owned here. The array has three places, so r must be 0 to 2. References from earlier
    // calls stay valid only while the model reuses the component.
    KWSequencerItem& row (int r)
    {
        rows[(size_t) r].reset (model.refreshComponentForRow (r, false, rows[(size_t) r].release()));
        return dynamic_cast<KWSequencerItem&> (*rows[(size_t) r]);
    }

    ScopedTempHome home;
    std::unique_ptr<KWProcessor> processor = std::make_unique<KWProcessor>();
    KWManager& manager = processor->manager;
    KWPresetsManager& presets = manager.presetsManager;
    KWSequencerPresetsModel model { manager };
    // Declared after the model, so the row components are destroyed first, while the model they
    // hold as a listener still exists.
    std::array<std::unique_ptr<juce::Component>, 3> rows;

    juce::Array<juce::File> dragged;
    int launched = 0;
    std::function<void (const juce::FileChooser&)> pendingCallback;
};

TEST_F (SequencerPresetsModel, RowShowsNameSlotAndLoadedMark)
{
    EXPECT_EQ (model.getNumRows(), 2);

    auto& first = row (0);
    EXPECT_EQ (first.name, "first");
    EXPECT_EQ (first.row, 0);
    EXPECT_EQ (first.padIndex, 16);
    EXPECT_EQ (first.padCombo.getText(), "-");
    EXPECT_FALSE (first.selected);
    EXPECT_TRUE (first.getListeners().contains (&model));

    auto& second = row (1);
    EXPECT_EQ (second.padCombo.getText(), "1");
    // The helper passes false as the list's selected flag, so this mark comes from the preset
    // being loaded and not from the list selection.
    EXPECT_TRUE (second.selected);

    // Refreshing again neither registers the model twice nor makes a new component.
    auto* before = &second;
    EXPECT_EQ (&row (1), before);
    // A second registration would make each click reach the model twice, for example deleting two
    // presets.
    EXPECT_EQ (second.getListeners().size(), 1);

    // There are two presets, so row 2 is one past the end. The component of row 0 is given away
    // here, and the reference to it must not be used again.
    EXPECT_EQ (model.refreshComponentForRow (2, false, rows[0].release()), nullptr);
}

TEST_F (SequencerPresetsModel, ChoosingASlotStoresIt)
{
    struct Case
    {
        const char* text;
        int stored;
    };

    // The text shown is one above the stored index: "16" is stored as 15 and "1" as 0, while "-"
    // is stored as 16.
    const Case cases[] = { { "-", 16 }, { "16", 15 }, { "1", 0 } };
    auto& item = row (0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);

        // The entry is found by its text and chosen without a notification, so the direct call
        // below is what stores it.
        for (int i = 0; i < item.padCombo.getNumItems(); ++i)
            if (item.padCombo.getItemText (i) == c.text)
                item.padCombo.setSelectedItemIndex (i, juce::dontSendNotification);

        model.padIndexChanged (&item);
        EXPECT_EQ (presets.sequencerPresets.getValue()[0].padIndex, c.stored);
    }

    // Row 5 does not exist among two presets. The model must neither write past the end nor add an
    // entry.
    item.row = 5;
    model.padIndexChanged (&item);
    EXPECT_EQ (presets.sequencerPresets.getValue().size(), 2u);
}

TEST_F (SequencerPresetsModel, DoubleClickLoadsThePresetAndClosesTheOverlay)
{
    manager.presetsVisible.setValue (true, notifyOnly);
    // Moves the range away from the saved one, so that finding 0 to 3 again proves the preset was
    // loaded.
    manager.sequencer.activeRange.setValue ({ 5, 9 }, notifyOnly);

    // Row 7 does not exist, so nothing is loaded and the overlay must stay open.
    model.listBoxItemDoubleClicked (7, TestMouse::any());
    EXPECT_TRUE (manager.presetsVisible.getValue());

    model.listBoxItemDoubleClicked (0, TestMouse::any());
    EXPECT_EQ (manager.sequencer.activeRange.getValue(), juce::Range<int> (0, 3));
    EXPECT_FALSE (manager.presetsVisible.getValue());
    // The mark was on "second" after the setup and is now on the preset just loaded.
    EXPECT_TRUE (presets.sequencerPresets.getValue()[0].loaded);
}

TEST_F (SequencerPresetsModel, DeleteButtonDeletesTheRow)
{
    row (0).notifyDeleteClicked();
    ASSERT_EQ (model.getNumRows(), 1);
    EXPECT_EQ (presets.sequencerPresets.getValue()[0].name, "second");

    // A row that is gone in the meantime deletes nothing.
    auto& stale = row (0);
    // The row number is changed by hand to imitate a component that still shows a preset after the
    // list has shrunk to one.
    stale.row = 3;
    stale.notifyDeleteClicked();
    EXPECT_EQ (model.getNumRows(), 1);
}

TEST_F (SequencerPresetsModel, PlugInDragsAWrittenFileOfThePreset)
{
    ScopedWrapperType plugIn (juce::AudioProcessor::wrapperType_VST3);
    // A folder inside the test's home stands in for the system's temporary folder, so the dragged
    // file can be found here and goes away with the home. It has to exist, or the write would fail
    // as in the next test.
    const auto temporary = home.folder().getChildFile ("tmp");
    ASSERT_TRUE (temporary.createDirectory());
    ScopedTempDirectory tmp (temporary);

    row (0).notifyMidiDragStarted();
    ASSERT_EQ (dragged.size(), 1);
    EXPECT_EQ (dragged[0].getParentDirectory(), temporary);
    EXPECT_TRUE (dragged[0].getFileName().startsWith ("tonewisp_"));

    juce::FileInputStream in (dragged[0]);
    juce::MidiFile file;
    ASSERT_TRUE (file.readFrom (in));
    // A positive time format in a MIDI file is the number of ticks per quarter note, so this also
    // fixes the resolution of the written file.
    EXPECT_EQ (file.getTimeFormat(), 960);

    // Export is the standalone program's.
    row (0).notifyExportClicked();
    EXPECT_EQ (launched, 0);
    EXPECT_EQ (model.exportChooser, nullptr);
}

TEST_F (SequencerPresetsModel, NoDragStartsWhenTheFileCannotBeWritten)
{
    ScopedWrapperType plugIn (juce::AudioProcessor::wrapperType_VST3);
    // The temporary folder points to a path that is never created, so writing the file fails. The
    // model must then skip the drag rather than offer a file that is not there.
    ScopedTempDirectory tmp (home.folder().getChildFile ("missing"));

    row (0).notifyMidiDragStarted();
    EXPECT_TRUE (dragged.isEmpty());
}

TEST_F (SequencerPresetsModel, StandaloneExportsThroughTheSaveDialog)
{
    ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);

    // The reverse of the plug-in case: in the standalone program the drag does nothing and the
    // export opens the dialog.
    row (1).notifyMidiDragStarted();
    EXPECT_TRUE (dragged.isEmpty());

    row (1).notifyExportClicked();
    ASSERT_EQ (launched, 1);
    // JUCE's asynchronous file chooser has to stay alive until its callback has run, so the model
    // keeps it as a member instead of a local.
    ASSERT_NE (model.exportChooser, nullptr);
    // The value is 2 + 4 + 128 + 256: save mode, selecting files, the overwrite warning and
    // keeping the file name when the folder changes. The warning is checked by name as well,
    // because finishExport replaces an existing file chosen with its extension without asking.
    EXPECT_EQ (KWSequencerPresetsModel::exportDialogFlags, 390);
    EXPECT_NE (KWSequencerPresetsModel::exportDialogFlags & juce::FileBrowserComponent::warnAboutOverwriting, 0);

    // The dialog closes without a result: nothing is written and no folder is kept.
    model.lastExportFolder = home.folder();
    // This chooser was never shown and so has no result, which the callback must treat as a
    // cancelled dialog.
    pendingCallback (*model.exportChooser);
    EXPECT_EQ (model.lastExportFolder, juce::File());
}

TEST_F (SequencerPresetsModel, ExportWritesThePresetAndRemembersTheFolder)
{
    const auto folder = home.folder().getChildFile ("exports");
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("song.mid");

    // Skips the dialog and passes its result straight in. The return value is the file written, or
    // an empty File when nothing was.
    EXPECT_EQ (model.finishExport (juce::URL (target), presets.readSequencerPreset (0)), target);
    EXPECT_EQ (model.lastExportFolder, folder);

    juce::FileInputStream in (target);
    juce::MidiFile file;
    ASSERT_TRUE (file.readFrom (in));
    ASSERT_EQ (file.getNumTracks(), 1);
    // The one track begins with a note-on, so no tempo or name event may come before it.
    EXPECT_TRUE (file.getTrack (0)->getEventPointer (0)->message.isNoteOn());

    // Months count from 0 in juce::Time, so 11 is December and the proposed name says 12.
    const juce::Time time (2026, 11, 14, 10, 39);
    EXPECT_EQ (model.initialExportFile (time), folder.getChildFile ("Tonewisp Sequence(2026.12.14-10.39).mid"));

    // Cancelled: nothing written, the folder forgotten, the next dialog opens in the documents.
    const auto documents = home.folder().getChildFile ("Documents");
    ASSERT_TRUE (documents.createDirectory());
    // An empty URL is what a cancelled dialog leaves behind.
    EXPECT_EQ (model.finishExport (juce::URL(), presets.readSequencerPreset (0)), juce::File());
    EXPECT_EQ (model.lastExportFolder, juce::File());
    EXPECT_EQ (model.initialExportFile (time).getParentDirectory(), documents);
}

TEST_F (SequencerPresetsModel, ANameWithoutAnExtensionGetsMidAddedOthersAreKept)
{
    // The written name is the one expected on disk, and the flag says whether ".mid" was added.
    // Case does not matter, so "LOUD.MID" is kept. A final dot is reused, so "take." becomes
    // "take.mid" and not "take..mid".
    struct Case
    {
        const char* chosen;
        const char* written;
        bool added;
    };

    const Case cases[] = {
        { "export1", "export1.mid", true },
        { "song.mid", "song.mid", false },
        { "LOUD.MID", "LOUD.MID", false },
        { "Take.Mid", "Take.Mid", false },
        { "notes.txt", "notes.txt", false },
        { "my.song", "my.song", false },
        { "v2.final.mid", "v2.final.mid", false },
        // Dots that end no extension: the proposed name's time, a version, a hidden name, a final dot.
        { "Tonewisp Sequence(2026.12.17-10.55)", "Tonewisp Sequence(2026.12.17-10.55).mid", true },
        { "take 1.5", "take 1.5.mid", true },
        { "chorus.final mix", "chorus.final mix.mid", true },
        { ".hidden", ".hidden.mid", true },
        { "take.", "take.mid", true },
    };

    juce::StringArray lines;
    model.showExportStatus = [&] (const juce::String& line, bool failed)
    { lines.add (line + (failed ? " (failed)" : "")); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        const auto folder = home.folder().getChildFile ("case");
        // All cases share one folder, which is emptied each time so that the listing below can
        // hold just this case's file. On the first round it does not exist yet, and the call must
        // still succeed.
        ASSERT_TRUE (folder.deleteRecursively());
        ASSERT_TRUE (folder.createDirectory());
        const auto chosen = folder.getChildFile (c.chosen);
        const auto expected = folder.getChildFile (c.written);

        // The naming rule is checked alone first, then through the whole export, which has to
        // arrive at the same file.
        const auto target = KWSequencerPresetsModel::exportTarget (chosen);
        EXPECT_EQ (target.file, expected);
        EXPECT_EQ (target.extensionAdded, c.added);

        lines.clear();
        EXPECT_EQ (model.finishExport (juce::URL (chosen), presets.readSequencerPreset (0)), expected);
        // The message gives the name as written, with the added extension, and carries no failed
        // mark.
        EXPECT_EQ (lines, juce::StringArray (juce::String ("MIDI exported: ") + c.written));
        EXPECT_EQ (model.lastExportFolder, folder);

        // That one file and no other: the name as chosen is not written beside it.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"), juce::Array<juce::File> { expected });

        juce::FileInputStream in (expected);
        juce::MidiFile file;
        ASSERT_TRUE (file.readFrom (in));
        EXPECT_EQ (file.getTimeFormat(), 960);
    }
}

TEST_F (SequencerPresetsModel, AnAddedMidNeverReplacesAFileOfThatName)
{
    juce::StringArray lines;
    model.showExportStatus = [&] (const juce::String& line, bool failed)
    { lines.add (line + (failed ? " (failed)" : "")); };

    const auto folder = home.folder().getChildFile ("exports");
    ASSERT_TRUE (folder.createDirectory());
    const auto existing = folder.getChildFile ("export1.mid");
    // The text "mine" is a marker: as long as it can be read back, the file was not replaced.
    ASSERT_TRUE (existing.replaceWithText ("mine"));
    // Counted before the export so that a failure which opened an alert window would show as a
    // higher number.
    const auto windows = juce::TopLevelWindow::getNumTopLevelWindows();

    // The dialog asked about "export1", which does not exist: nothing is written at all.
    EXPECT_EQ (model.finishExport (juce::URL (folder.getChildFile ("export1")), presets.readSequencerPreset (0)), juce::File());
    EXPECT_EQ (existing.loadFileAsString(), "mine");
    EXPECT_FALSE (folder.getChildFile ("export1").exists());
    EXPECT_EQ (lines, juce::StringArray ("MIDI export failed: export1.mid already exists (failed)"));
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windows) << "no alert window";
    EXPECT_EQ (model.lastExportFolder, folder) << "the folder was chosen all the same";

    // A folder of that name exists as well.
    ASSERT_TRUE (folder.getChildFile ("take.mid").createDirectory());
    lines.clear();
    // "take." turns into "take.mid", which is a folder here. The refusal must cover anything of
    // that name, not just files.
    EXPECT_EQ (model.finishExport (juce::URL (folder.getChildFile ("take.")), presets.readSequencerPreset (0)), juce::File());
    EXPECT_EQ (lines, juce::StringArray ("MIDI export failed: take.mid already exists (failed)"));
    EXPECT_TRUE (folder.getChildFile ("take.mid").isDirectory());

    // Chosen with its extension, the dialog has asked before replacing it.
    lines.clear();
    EXPECT_EQ (model.finishExport (juce::URL (existing), presets.readSequencerPreset (0)), existing);
    // The same file that was protected above is now overwritten. The difference is that no
    // extension was added, so the name written is the very one the dialog showed.
    EXPECT_NE (existing.loadFileAsString(), "mine");
    EXPECT_EQ (lines, juce::StringArray ("MIDI exported: export1.mid"));
}

TEST_F (SequencerPresetsModel, AFailedExportNamesTheFileWithItsAddedExtension)
{
    juce::Array<juce::File> reported;
    // Takes the place of the model's usual report, so the test sees the file itself rather than a
    // finished message.
    model.reportExportFailure = [&] (const juce::File& target)
    { reported.add (target); };

    // The parent folder does not exist, so the write fails. The export must not create the folder
    // to make it work, which the exists check below confirms.
    const auto missing = home.folder().getChildFile ("missing");
    EXPECT_EQ (model.finishExport (juce::URL (missing.getChildFile ("export1")), presets.readSequencerPreset (0)), juce::File());
    EXPECT_EQ (reported, juce::Array<juce::File> { missing.getChildFile ("export1.mid") });
    EXPECT_FALSE (missing.exists());
    EXPECT_EQ (KWSequencerPresetsModel::exportFailureLine (reported[0]), "MIDI export failed: export1.mid not written");
}

/** Writes ~/.config/user-dirs.dirs, where the documents folder is looked up first. */
void setDocumentsEntry (const juce::File& home, const juce::String& path)
{
    const auto file = home.getChildFile (".config/user-dirs.dirs");
    // An ASSERT in a helper returns from the helper alone, so the calling test goes on even if
    // this fails.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The desktop entry comes first, so a lookup that took the first line would find the wrong
    // folder. The path may contain $HOME, which is written as it stands and left for the reader of
    // the file to expand.
    ASSERT_TRUE (file.replaceWithText ("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"" + path + "\"\n"));
}

TEST_F (SequencerPresetsModel, TheDialogStartsInTheLastExportFolderThenTheDocumentsThenHome)
{
    const juce::Time time (2026, 11, 14, 10, 39);
    const auto name = "Tonewisp Sequence(2026.12.14-10.39).mid";
    const auto homeFolder = home.folder();
    const auto documents = homeFolder.getChildFile ("Documents");
    const auto papers = homeFolder.getChildFile ("Papers");
    const auto last = homeFolder.getChildFile ("exports");

    // Three of the flags say which folders exist. papersEntry says whether the user folders file
    // names Papers as the documents folder, which is separate from Papers being there.
    struct Case
    {
        const char* what;
        bool lastExists, documentsExists, papersEntry, papersExists;
        juce::File expected;
    };

    // The order is the last export folder, then the named documents folder, then the default
    // Documents, then home, and a missing folder passes the choice on. With the entry set but
    // Papers absent, the start is Documents if it exists and home if not.
    const Case cases[] = {
        { "all there", true, true, false, false, last },
        { "the last export folder gone", false, true, false, false, documents },
        { "no documents folder", true, false, false, false, last },
        { "both missing", false, false, false, false, homeFolder },
        { "documents named by the user folders", false, true, true, true, papers },
        { "the named documents folder gone", false, true, true, false, documents },
        { "the named and the default documents folders gone", false, false, true, false, homeFolder },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Folders of the previous case are removed, along with .config and its entry, so each row
        // of the table starts from an empty home.
        for (const auto& folder : { documents, papers, last, homeFolder.getChildFile (".config") })
            ASSERT_TRUE (folder.deleteRecursively());

        if (c.papersEntry)
        {
            setDocumentsEntry (homeFolder, "$HOME/Papers");
        }

        // The first element spells out std::pair so that the braced elements after it can take the
        // same type.
        for (const auto& [exists, folder] : { std::pair { c.lastExists, last }, { c.documentsExists, documents }, { c.papersExists, papers } })
        {
            if (exists)
            {
                ASSERT_TRUE (folder.createDirectory());
            }
        }

        // The last export folder is the one an export chose, whether or not it is still there.
        model.lastExportFolder = last;
        // The last folder is set even in cases where it was not created, so the model has to test
        // for its existence at the time of the call.
        EXPECT_EQ (model.initialExportFile (time), c.expected.getChildFile (name));
    }

    // Never exported: no last folder.
    model.lastExportFolder = juce::File();
    // Relies on what the last case left behind: an entry naming Papers, but neither Papers nor
    // Documents on disk, so home is all that remains.
    EXPECT_EQ (model.initialExportFile (time).getParentDirectory(), homeFolder);
    // With both candidates empty, the static function returns the fallback passed as its third
    // argument.
    EXPECT_EQ (KWSequencerPresetsModel::exportStartFolder ({}, {}, homeFolder), homeFolder);
}

TEST_F (SequencerPresetsModel, FailedExportLeavesTheChosenFileUntouched)
{
    const auto target = home.folder().getChildFile ("taken.mid");
    // A folder under the target's name makes the write fail, and the file inside shows whether the
    // export removed or replaced the folder on the way.
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("inside.txt").replaceWithText ("x"));

    juce::Array<juce::File> reported;
    model.reportExportFailure = [&] (const juce::File& chosen)
    { reported.add (chosen); };

    EXPECT_EQ (model.finishExport (juce::URL (target), presets.readSequencerPreset (0)), juce::File());
    EXPECT_EQ (target.getChildFile ("inside.txt").loadFileAsString(), "x");
    // The name already ends in .mid, so the file reported is exactly the one chosen.
    EXPECT_EQ (reported, juce::Array<juce::File> { target }) << "the user is told";

    const auto writable = home.folder().getChildFile ("fine.mid");
    EXPECT_EQ (model.finishExport (juce::URL (writable), presets.readSequencerPreset (0)), writable);
    // The count is still one from the failure above, so a successful export after a failed one
    // reports nothing.
    EXPECT_EQ (reported.size(), 1);
}

} // namespace KWSequencerPresetsModelTests
