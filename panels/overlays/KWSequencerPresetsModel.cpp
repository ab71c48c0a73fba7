/*
 * Connects the saved sequencer presets to their row components and turns the rows' events into
 * loads, slot changes, deletions and MIDI exports. Each handler checks its row number against the
 * current list before using it. Export has two routes: in a host, a drag writes a file at once and
 * passes it to an external drag; in the standalone program, a click opens a save dialog whose
 * callback ends in finishExport. Both write through writePreset, which returns an empty file on
 * failure.
 */
#include "panels/overlays/KWSequencerPresetsModel.h"

#include "engine/KWMidiFileWriter.h"
#include "panels/overlays/KWPresetRows.h"
#include "processor/KWManager.h"
#include "processor/KWStandaloneServices.h"
#include "uikit/KWExternalDrag.h"
#include "uikit/KWFileDialogFocus.h"

namespace
{
// The item ID of "-"; slot n has ID n + 2.
constexpr int comboNone = 1;
} // namespace

KWSequencerPresetsModel::KWSequencerPresetsModel (KWManager& owner)
    : manager (&owner), presets (&owner.presetsManager)
{
    // The dialog, the drag and the failure report are replaceable functions, and callers test them
    // for null before use. The focus object made here is released by the callback that
    // exportClicked passes in.
    launchChooser = [this] (juce::FileChooser& chooser, std::function<void (const juce::FileChooser&)> callback)
    {
        exportDialogFocus = std::make_unique<KWFileDialogFocus>();
        chooser.launchAsync (exportDialogFlags, std::move (callback));
    };

    startExternalDrag = [] (const juce::File& file, juce::Component* source)
    { KWExternalDrag::startFileDrag (file, source); };
    reportExportFailure = [this] (const juce::File& target)
    {
        if (showExportStatus != nullptr)
            showExportStatus (exportFailureLine (target), true);
    };
}

// An empty target means there is no name to show, so the line reads "no file written"; a target
// Loop.mid gives "Loop.mid not written".
juce::String KWSequencerPresetsModel::exportFailureLine (const juce::File& target)
{
    return "MIDI export failed: " + (target == juce::File() ? juce::String ("no file written") : target.getFileName() + " not written");
}

juce::String KWSequencerPresetsModel::exportExistsLine (const juce::File& target)
{
    return "MIDI export failed: " + target.getFileName() + " already exists";
}

juce::String KWSequencerPresetsModel::exportWrittenLine (const juce::File& written)
{
    return "MIDI exported: " + written.getFileName();
}

KWSequencerPresetsModel::~KWSequencerPresetsModel() = default;

// Decides which gesture of the MIDI button counts: drags are ignored in the standalone program and
// clicks in a host. A press that drags and is released on the button can report both, yet one of
// them acts.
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

// The list box gives up the component it passes in, so it has to be either returned or deleted
// here; deleting null is harmless.
juce::Component* KWSequencerPresetsModel::refreshComponentForRow (int rowNumber, bool, juce::Component* existingComponentToUpdate)
{
    const auto list = presets->sequencerPresets.getValue();

    if (! KWPresetRows::isRowOf (rowNumber, list.size()))
    {
        delete existingComponentToUpdate;
        return nullptr;
    }

    // Null for a missing component as well as for one of another type, and both cases get a new
    // row.
    auto* item = dynamic_cast<KWSequencerItem*> (existingComponentToUpdate);

    if (item == nullptr)
    {
        delete existingComponentToUpdate;
        item = new KWSequencerItem();
    }

    item->addListener (this);

    // A reused row may have shown another preset, so each displayed field is written again.
    const auto& preset = list[(std::size_t) rowNumber];
    item->name = preset.name;
    item->row = rowNumber;
    item->padIndex = preset.padIndex;
    item->selected = preset.loaded;

    // Showing the stored slot is no choice of the user's: nothing is reported back.
    const auto id = preset.padIndex >= 0 && preset.padIndex < KWSequencerPreset::noPad ? preset.padIndex + 2 : comboNone;
    // Slot 0 selects ID 2 and slot 15 selects ID 17; 16 or a value out of range, such as -1,
    // selects "-".
    item->padCombo.setSelectedId (id, juce::dontSendNotification);
    // The name and the selected flag are plain fields, so changing them does not redraw the row.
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

    // Both values are copied before the store is changed, because the resulting refresh may reuse
    // or delete the item. Position 3 is stored as slot 2.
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

    // The file is written before the drag starts, since the drag hands over a path and the
    // receiver reads the file behind it.
    const auto written = writePreset (presets->readSequencerPreset (row), KWMidiFileWriter::createMidiExportFile());

    // Nothing is dragged when the file could not be written: a host would import a stale or
    // half-written file. The panel says so instead.
    if (written == juce::File())
    {
        if (showExportStatus != nullptr)
            showExportStatus (exportFailureLine ({}), true);

        return;
    }

    // Clears a failure line left by an earlier attempt.
    if (showExportStatus != nullptr)
        showExportStatus ({}, false);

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

    // Kept in a member because the dialog runs asynchronously and needs its chooser alive after
    // this method returns. Another export replaces the chooser.
    exportChooser = std::make_unique<juce::FileChooser> ("Export sequencer as MIDI file...",
                                                         initialExportFile (juce::Time::getCurrentTime()),
                                                         "*.mid",
                                                         true,
                                                         false,
                                                         nullptr);

    // Runs after a cancelled dialog too, so the focus object is released in either case;
    // finishExport tells the two apart.
    auto finished = [this, contents] (const juce::FileChooser& chooser)
    {
        exportDialogFocus.reset();
        finishExport (chooser.getURLResult(), contents);
    };

    if (launchChooser != nullptr)
        launchChooser (*exportChooser, std::move (finished));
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
    const auto folder = exportStartFolder (lastExportFolder,
                                           juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                           juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    // The suggested name contains dots of its own, which hasTypedExtension has to tell from an
    // extension.
    return folder.getChildFile ("Tonewisp Sequence" + time.formatted ("(%Y.%m.%d-%H.%M)") + ".mid");
}

// The first candidate that exists as a folder wins, so a last export folder that has since been
// removed falls back to the documents folder. The home folder is returned unchecked.
juce::File KWSequencerPresetsModel::exportStartFolder (const juce::File& lastExport, const juce::File& documents, const juce::File& home)
{
    // An empty file is no folder either: the name alone would stand for one in the root.
    for (const auto& folder : { lastExport, documents })
        if (folder != juce::File() && folder.isDirectory())
            return folder;

    return home;
}

bool KWSequencerPresetsModel::hasTypedExtension (const juce::String& fileName)
{
    const auto dot = fileName.lastIndexOfChar ('.');

    // No dot at all, or a single leading one as in ".mid", leaves no base name in front of an
    // extension.
    if (dot <= 0)
        return false;

    const auto extension = fileName.substring (dot + 1);
    const auto letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Requiring a letter keeps "take.2" from counting as having an extension, while "song.mp3"
    // does. If the user strips ".mid" from the suggested name, the last part is something like
    // "05)", and the bracket rules it out. "song." has an empty last part without letters, so it
    // fails too.
    return extension.containsOnly (juce::String (letters) + "0123456789") && extension.containsAnyOf (letters);
}

// "take.2" becomes "take.2.mid" and "song." becomes "song.mid", both flagged as extended;
// "song.txt" is kept as typed. An empty file is returned unchanged, as there is no name to extend.
KWSequencerPresetsModel::ExportTarget KWSequencerPresetsModel::exportTarget (const juce::File& chosen)
{
    const auto name = chosen.getFileName();

    if (chosen == juce::File() || hasTypedExtension (name))
        return { chosen, false };

    // A final dot already separates the extension that was left out.
    return { chosen.getSiblingFile (name + (name.endsWithChar ('.') ? "mid" : ".mid")), true };
}

juce::File KWSequencerPresetsModel::finishExport (const juce::URL& result, const KWSequencerPresetContents& contents)
{
    juce::File written;
    juce::File chosen;

    // A cancelled dialog gives an empty URL, which is not a local file, so nothing is written or
    // reported.
    if (result.isLocalFile())
    {
        chosen = result.getLocalFile();
        const auto target = exportTarget (chosen);

        // The dialog asked before replacing the chosen file, not this one: it is left alone.
        if (target.extensionAdded && target.file.exists())
        {
            if (showExportStatus != nullptr)
                showExportStatus (exportExistsLine (target.file), true);
        }
        else
        {
            written = writePreset (contents, target.file);

            if (written == juce::File() && reportExportFailure != nullptr)
                reportExportFailure (target.file);
            else if (written != juce::File() && showExportStatus != nullptr)
                showExportStatus (exportWrittenLine (written), false);
        }
    }

    // The folder is remembered even when the write failed or the target existed, so a retry opens
    // in the same place. After a cancel it is cleared, and the next dialog starts from the
    // documents folder if there is one.
    lastExportFolder = chosen == juce::File() ? juce::File() : chosen.getParentDirectory();
    return written;
}

// The range, octave and other settings come from the stored contents, so an export does not depend
// on which preset is loaded in the row list.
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
