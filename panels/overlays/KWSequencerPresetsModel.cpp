#include "panels/overlays/KWSequencerPresetsModel.h"

#include "engine/KWMidiFileWriter.h"
#include "panels/overlays/KWPresetRows.h"
#include "processor/KWManager.h"
#include "processor/KWStandaloneServices.h"
#include "uikit/KWExternalDrag.h"

namespace
{
constexpr int comboNone = 1;
}

KWSequencerPresetsModel::KWSequencerPresetsModel (KWManager& owner)
    : manager (&owner), presets (&owner.presetsManager)
{
    launchChooser = [] (juce::FileChooser& chooser, std::function<void (const juce::FileChooser&)> callback)
    { chooser.launchAsync (exportDialogFlags, std::move (callback)); };

    startExternalDrag = [] (const juce::File& file, juce::Component* source)
    { KWExternalDrag::startFileDrag (file, source); };
    reportExportFailure = [this] (const juce::File& chosen)
    {
        if (showExportStatus != nullptr)
            showExportStatus (exportFailureLine (chosen));
    };
}

juce::String KWSequencerPresetsModel::exportFailureLine (const juce::File& chosen)
{
    return "MIDI export failed: " + (chosen == juce::File() ? juce::String ("no file written") : chosen.getFileName() + " not written");
}

KWSequencerPresetsModel::~KWSequencerPresetsModel() = default;

bool KWSequencerPresetsModel::isStandalone()
{
    return KWStandaloneServices::isStandaloneProgram();
}

int KWSequencerPresetsModel::getNumRows()
{
    return (int) presets->sequencerPresets.getValue().size();
}

void KWSequencerPresetsModel::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
    // The row components paint themselves.
}

juce::Component* KWSequencerPresetsModel::refreshComponentForRow (int rowNumber, bool, juce::Component* existingComponentToUpdate)
{
    const auto list = presets->sequencerPresets.getValue();

    if (! KWPresetRows::isRowOf (rowNumber, list.size()))
    {
        delete existingComponentToUpdate;
        return nullptr;
    }

    auto* item = dynamic_cast<KWSequencerItem*> (existingComponentToUpdate);

    if (item == nullptr)
    {
        delete existingComponentToUpdate;
        item = new KWSequencerItem();
    }

    item->addListener (this);

    const auto& preset = list[(std::size_t) rowNumber];
    item->name = preset.name;
    item->row = rowNumber;
    item->padIndex = preset.padIndex;
    item->selected = preset.loaded;

    // Showing the stored slot is no choice of the user's: nothing is reported back.
    const auto id = preset.padIndex >= 0 && preset.padIndex < KWSequencerPreset::noPad ? preset.padIndex + 2 : comboNone;
    item->padCombo.setSelectedId (id, juce::dontSendNotification);
    item->repaint();
    return item;
}

void KWSequencerPresetsModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (! KWPresetRows::isRowOf (row, presets->sequencerPresets.getValue().size()))
        return;

    presets->loadSequencerPreset (row);

    if (manager->presetsVisible.getValue())
        manager->presetsVisible.setValue (false, decltype (manager->presetsVisible)::notify);
}

void KWSequencerPresetsModel::padIndexChanged (KWSequencerItem* item)
{
    if (item == nullptr)
        return;

    const auto row = item->row;
    const auto position = item->padCombo.getSelectedItemIndex();

    // No selection (-1) is not a slot either.
    if (! KWPresetRows::isRowOf (row, presets->sequencerPresets.getValue().size()) || position < 0)
        return;

    // Stored and written at once, so a binding is never lost when the program ends before the
    // next save.
    presets->setSequencerPadIndex (row, position != 0 ? position - 1 : KWSequencerPreset::noPad);
}

void KWSequencerPresetsModel::midiDragStarted (KWSequencerItem* item)
{
    if (item == nullptr || isStandalone())
        return;

    const auto row = item->row;

    if (! KWPresetRows::isRowOf (row, presets->sequencerPresets.getValue().size()))
        return;

    const auto written = writePreset (presets->readSequencerPreset (row), KWMidiFileWriter::createMidiExportFile());

    // Nothing is dragged when the file could not be written: a host would import a stale or
    // half-written file. The panel says so instead.
    if (written == juce::File())
    {
        if (showExportStatus != nullptr)
            showExportStatus (exportFailureLine ({}));

        return;
    }

    if (showExportStatus != nullptr)
        showExportStatus ({});

    if (startExternalDrag != nullptr)
        startExternalDrag (written, &item->dragButton);
}

void KWSequencerPresetsModel::exportClicked (KWSequencerItem* item)
{
    if (item == nullptr || ! isStandalone())
        return;

    const auto row = item->row;

    if (! KWPresetRows::isRowOf (row, presets->sequencerPresets.getValue().size()))
        return;

    // A copy for the callback: the list may change while the dialog is open.
    const auto contents = presets->readSequencerPreset (row);

    exportChooser = std::make_unique<juce::FileChooser> ("Export sequencer as MIDI file...",
                                                         initialExportFile (juce::Time::getCurrentTime()),
                                                         "*.mid",
                                                         true,
                                                         false,
                                                         nullptr);

    if (launchChooser != nullptr)
        launchChooser (*exportChooser, [this, contents] (const juce::FileChooser& chooser)
                       { finishExport (chooser.getURLResult(), contents); });
}

void KWSequencerPresetsModel::deleteClicked (KWSequencerItem* item)
{
    if (item == nullptr)
        return;

    // The row is read first: deleting may drop this very item from the list box.
    const auto row = item->row;

    if (KWPresetRows::isRowOf (row, presets->sequencerPresets.getValue().size()))
        presets->deleteSequencerPreset (row);
}

juce::File KWSequencerPresetsModel::initialExportFile (juce::Time time) const
{
    // With no folder the name alone would stand for one in the file system's root.
    const auto folder = lastExportFolder.isDirectory() ? lastExportFolder
                                                       : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return folder.getChildFile ("Tonewisp Sequence" + time.formatted ("(%Y.%m.%d-%H.%M)"));
}

juce::File KWSequencerPresetsModel::finishExport (const juce::URL& result, const KWSequencerPresetContents& contents)
{
    juce::File written;
    juce::File chosen;

    if (result.isLocalFile())
    {
        chosen = result.getLocalFile();
        written = writePreset (contents, chosen);

        if (written == juce::File() && reportExportFailure != nullptr)
            reportExportFailure (chosen);
        else if (written != juce::File() && showExportStatus != nullptr)
            showExportStatus ({});
    }

    lastExportFolder = chosen == juce::File() ? juce::File() : chosen.getParentDirectory();
    return written;
}

juce::File KWSequencerPresetsModel::writePreset (const KWSequencerPresetContents& contents, const juce::File& target) const
{
    return KWMidiFileWriter::writeSequenceMidiFile (*manager,
                                                    target,
                                                    contents.activeRange,
                                                    contents.globalOctave,
                                                    contents.robotEnabled,
                                                    contents.zadurOzazid,
                                                    contents.humanEnabled,
                                                    contents.humanChords);
}
