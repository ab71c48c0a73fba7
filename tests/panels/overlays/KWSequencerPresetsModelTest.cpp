#include <gtest/gtest.h>

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/KWMidiFileWriter.h"
#include "helpers/ScopedTempHome.h"
#include "helpers/TestMouse.h"
#include "panels/overlays/KWSequencerPresetsModel.h"
#include "processor/KWManager.h"
#include "processor/KWProcessor.h"

namespace KWSequencerPresetsModelTests
{
using KWWriteFlags::notifyOnly;

/** Sets JUCE's record of the plug-in client for the test's lifetime. */
struct ScopedWrapperType
{
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
        : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    }

    ~ScopedWrapperType() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous; }

    juce::AudioProcessor::WrapperType previous;
};

/** Sets TMPDIR, where the drag files go, for the test's lifetime. */
struct ScopedTempDirectory
{
    explicit ScopedTempDirectory (const juce::File& folder)
        : previous (juce::SystemStats::getEnvironmentVariable ("TMPDIR", {})), had (std::getenv ("TMPDIR") != nullptr)
    {
        setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTempDirectory()
    {
        if (had)
            setenv ("TMPDIR", previous.toRawUTF8(), 1);
        else
            unsetenv ("TMPDIR");
    }

    juce::String previous;
    bool had;
};

class SequencerPresetsModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWChord chord;
        chord.mode = KWChordMode::time;
        chord.note = 60;
        chord.inversions[0].enabled = 1;
        chord.steps = 2;
        manager.sequencer.humanChords.setValue ({ chord }, notifyOnly);
        manager.sequencer.activeRange.setValue ({ 0, 3 }, notifyOnly);

        presets.saveSequencerPreset ("first", 16);
        presets.saveSequencerPreset ("second", 0);

        model.startExternalDrag = [this] (const juce::File& f, juce::Component*)
        { dragged.add (f); };
        model.launchChooser = [this] (juce::FileChooser&, std::function<void (const juce::FileChooser&)> callback)
        {
            ++launched;
            pendingCallback = std::move (callback);
        };
    }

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
    EXPECT_TRUE (second.selected);

    // Refreshing again neither registers the model twice nor makes a new component.
    auto* before = &second;
    EXPECT_EQ (&row (1), before);
    EXPECT_EQ (second.getListeners().size(), 1);

    EXPECT_EQ (model.refreshComponentForRow (2, false, rows[0].release()), nullptr);
}

TEST_F (SequencerPresetsModel, ChoosingASlotStoresIt)
{
    struct Case
    {
        const char* text;
        int stored;
    };

    const Case cases[] = { { "-", 16 }, { "16", 15 }, { "1", 0 } };
    auto& item = row (0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);

        for (int i = 0; i < item.padCombo.getNumItems(); ++i)
            if (item.padCombo.getItemText (i) == c.text)
                item.padCombo.setSelectedItemIndex (i, juce::dontSendNotification);

        model.padIndexChanged (&item);
        EXPECT_EQ (presets.sequencerPresets.getValue()[0].padIndex, c.stored);
    }

    item.row = 5;
    model.padIndexChanged (&item);
    EXPECT_EQ (presets.sequencerPresets.getValue().size(), 2u);
}

TEST_F (SequencerPresetsModel, DoubleClickLoadsThePresetAndClosesTheOverlay)
{
    manager.presetsVisible.setValue (true, notifyOnly);
    manager.sequencer.activeRange.setValue ({ 5, 9 }, notifyOnly);

    model.listBoxItemDoubleClicked (7, TestMouse::any());
    EXPECT_TRUE (manager.presetsVisible.getValue());

    model.listBoxItemDoubleClicked (0, TestMouse::any());
    EXPECT_EQ (manager.sequencer.activeRange.getValue(), juce::Range<int> (0, 3));
    EXPECT_FALSE (manager.presetsVisible.getValue());
    EXPECT_TRUE (presets.sequencerPresets.getValue()[0].loaded);
}

TEST_F (SequencerPresetsModel, DeleteButtonDeletesTheRow)
{
    row (0).notifyDeleteClicked();
    ASSERT_EQ (model.getNumRows(), 1);
    EXPECT_EQ (presets.sequencerPresets.getValue()[0].name, "second");

    // A row that is gone in the meantime deletes nothing.
    auto& stale = row (0);
    stale.row = 3;
    stale.notifyDeleteClicked();
    EXPECT_EQ (model.getNumRows(), 1);
}

TEST_F (SequencerPresetsModel, PlugInDragsAWrittenFileOfThePreset)
{
    ScopedWrapperType plugIn (juce::AudioProcessor::wrapperType_VST3);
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
    EXPECT_EQ (file.getTimeFormat(), 960);

    // Export is the standalone program's.
    row (0).notifyExportClicked();
    EXPECT_EQ (launched, 0);
    EXPECT_EQ (model.exportChooser, nullptr);
}

TEST_F (SequencerPresetsModel, NoDragStartsWhenTheFileCannotBeWritten)
{
    ScopedWrapperType plugIn (juce::AudioProcessor::wrapperType_VST3);
    ScopedTempDirectory tmp (home.folder().getChildFile ("missing"));

    row (0).notifyMidiDragStarted();
    EXPECT_TRUE (dragged.isEmpty());
}

TEST_F (SequencerPresetsModel, StandaloneExportsThroughTheSaveDialog)
{
    ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);

    row (1).notifyMidiDragStarted();
    EXPECT_TRUE (dragged.isEmpty());

    row (1).notifyExportClicked();
    ASSERT_EQ (launched, 1);
    ASSERT_NE (model.exportChooser, nullptr);
    EXPECT_EQ (KWSequencerPresetsModel::exportDialogFlags, 390);
    EXPECT_NE (KWSequencerPresetsModel::exportDialogFlags & juce::FileBrowserComponent::warnAboutOverwriting, 0);

    // The dialog closes without a result: nothing is written and no folder is kept.
    model.lastExportFolder = home.folder();
    pendingCallback (*model.exportChooser);
    EXPECT_EQ (model.lastExportFolder, juce::File());
}

TEST_F (SequencerPresetsModel, ExportWritesThePresetAndRemembersTheFolder)
{
    const auto folder = home.folder().getChildFile ("exports");
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("song.mid");

    EXPECT_EQ (model.finishExport (juce::URL (target), presets.readSequencerPreset (0)), target);
    EXPECT_EQ (model.lastExportFolder, folder);

    juce::FileInputStream in (target);
    juce::MidiFile file;
    ASSERT_TRUE (file.readFrom (in));
    ASSERT_EQ (file.getNumTracks(), 1);
    EXPECT_TRUE (file.getTrack (0)->getEventPointer (0)->message.isNoteOn());

    const juce::Time time (2026, 11, 14, 10, 39);
    EXPECT_EQ (model.initialExportFile (time), folder.getChildFile ("Tonewisp Sequence(2026.12.14-10.39)"));

    // Cancelled: nothing written, the folder forgotten, the next dialog opens in the documents.
    EXPECT_EQ (model.finishExport (juce::URL(), presets.readSequencerPreset (0)), juce::File());
    EXPECT_EQ (model.lastExportFolder, juce::File());
    EXPECT_EQ (model.initialExportFile (time).getParentDirectory(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

TEST_F (SequencerPresetsModel, FailedExportLeavesTheChosenFileUntouched)
{
    const auto target = home.folder().getChildFile ("taken.mid");
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("inside.txt").replaceWithText ("x"));

    juce::Array<juce::File> reported;
    model.reportExportFailure = [&] (const juce::File& chosen)
    { reported.add (chosen); };

    EXPECT_EQ (model.finishExport (juce::URL (target), presets.readSequencerPreset (0)), juce::File());
    EXPECT_EQ (target.getChildFile ("inside.txt").loadFileAsString(), "x");
    EXPECT_EQ (reported, juce::Array<juce::File> { target }) << "the user is told";

    const auto writable = home.folder().getChildFile ("fine.mid");
    EXPECT_EQ (model.finishExport (juce::URL (writable), presets.readSequencerPreset (0)), writable);
    EXPECT_EQ (reported.size(), 1);
}

} // namespace KWSequencerPresetsModelTests
