#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/overlays/KWSequencerItem.h"
#include "processor/presets/KWSequencerPresetContents.h"
#include "uikit/KWFileDialogFocus.h"

class KWManager;
class KWPresetsManager;

/** The sequencer list of the presets overlay: one row per sequencer preset, with its slot, a MIDI
    button and a delete button. A double click loads the preset and closes the overlay; choosing
    a slot stores it in the list and writes the presets file. The MIDI button exports the
    preset as a MIDI file: a save dialog in the standalone program, a file dragged out in the
    plug-ins. Message thread only.
*/
class KWSequencerPresetsModel : public juce::ListBoxModel,
                                public KWSequencerItem::Listener
{
public:
    /** juce::FileBrowserComponent flags of the export dialog: save mode, files, a warning before
        an existing file is overwritten, and the name kept when the folder changes.
    */
    static constexpr int exportDialogFlags = juce::FileBrowserComponent::saveMode
                                             | juce::FileBrowserComponent::canSelectFiles
                                             | juce::FileBrowserComponent::warnAboutOverwriting
                                             | juce::FileBrowserComponent::doNotClearFileNameOnRootChange;

    explicit KWSequencerPresetsModel (KWManager& owner);
    ~KWSequencerPresetsModel() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    /** A KWSequencerItem for a row of the list (the one given, or a new one) showing the preset's
        name, slot and loaded mark; for any other row the given component is deleted and null
        returned.
    */
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existingComponentToUpdate) override;
    /** Rows that are not in the list do nothing. */
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;

    /** Stores the slot chosen in the row's combo box ("-": none) and writes the presets file;
        choosing the slot the preset already has does nothing.
    */
    void padIndexChanged (KWSequencerItem* item) override;
    /** Plug-ins only: writes the preset to a file in the temporary folder and drags it out; when
        the file could not be written no drag starts.
    */
    void midiDragStarted (KWSequencerItem* item) override;
    /** Standalone program only: opens the export dialog for the preset. */
    void exportClicked (KWSequencerItem* item) override;
    void deleteClicked (KWSequencerItem* item) override;

    /** The export dialog's initial file: "Tonewisp Sequence(%Y.%m.%d-%H.%M).mid" at the given
        time, in the folder exportStartFolder picks from lastExportFolder, the user's documents
        folder and the home folder.
    */
    juce::File initialExportFile (juce::Time time) const;

    /** The first of lastExport and documents that is an existing folder, otherwise home: a dialog
        opened in a folder that does not exist proposes a file that cannot be written.
    */
    static juce::File exportStartFolder (const juce::File& lastExport, const juce::File& documents, const juce::File& home);

    /** The file an export chosen in the dialog is written to. */
    struct ExportTarget
    {
        juce::File file;
        /** True when ".mid" was added to the chosen name: the dialog asked about another file. */
        bool extensionAdded = false;
    };

    /** The chosen file as it is when its name has an extension (".mid" in any letter case, or
        another one the user typed), otherwise the chosen file with ".mid" added. See
        hasTypedExtension for what counts as one.
    */
    static ExportTarget exportTarget (const juce::File& chosen);

    /** True when the name ends in an extension: a dot after at least one other character,
        followed by ASCII letters and digits, at least one of them a letter ("my.song", "take.MID").
        The dots of the proposed name's time ("...(2026.12.17-10.55)"), of a version ("take 1.5")
        or of a hidden file's name (".song") are no extension, and a final dot ("take.") none yet.
    */
    static bool hasTypedExtension (const juce::String& fileName);

    /** What the dialog's callback does once it closed: an empty or non-local result (cancelled)
        writes nothing; otherwise the contents are written to its exportTarget. When ".mid" was
        added and a file of that name exists, nothing is written and the status line says so.
        Either way lastExportFolder becomes the result's folder (empty when cancelled). Returns
        the written file, or juce::File() when nothing was written.
    */
    juce::File finishExport (const juce::URL& result, const KWSequencerPresetContents& contents);

    /** Writes a preset's range, octave, pattern switches and patterns with the session's step
        length and tempo; juce::File() when the file could not be written.
    */
    juce::File writePreset (const KWSequencerPresetContents& contents, const juce::File& target) const;

    KWManager* manager;
    KWPresetsManager* presets;

    /** The last export dialog, kept (with its pending callback) until the next export or the
        model's end.
    */
    std::unique_ptr<juce::FileChooser> exportChooser;
    /** The folder the next export dialog opens in; empty until an export chose one. */
    juce::File lastExportFolder;

    /** Gives the open export dialog's name field the keys. */
    std::unique_ptr<KWFileDialogFocus> exportDialogFocus;

    /** Opens the dialog; replaced in tests. By default launchAsync with exportDialogFlags, the
        name field focused through exportDialogFocus.
    */
    std::function<void (juce::FileChooser&, std::function<void (const juce::FileChooser&)>)> launchChooser;
    /** Hands a written file to the host's drag and drop (by default through KWExternalDrag, the
        editor's one way out); replaced in tests. */
    std::function<void (const juce::File&, juce::Component*)> startExternalDrag;
    /** Tells the user that an export chosen in the dialog could not be written to the target
        (the file is left as it was); by default one short line through showExportStatus.
        Replaced in tests.
    */
    std::function<void (const juce::File& target)> reportExportFailure;
    /** Shows one short line about the last MIDI export in the panel: the file a dialog's export
        wrote, or why nothing was written (failed true); the empty text once a drag's file was
        written. Set by the panel that shows the list. No window is ever opened.
    */
    std::function<void (const juce::String& line, bool failed)> showExportStatus;

    /** The line a failed export of the file shows. */
    static juce::String exportFailureLine (const juce::File& target);
    /** The line an export that found a file of the target's name shows. */
    static juce::String exportExistsLine (const juce::File& target);
    /** The line an export that wrote the file shows. */
    static juce::String exportWrittenLine (const juce::File& written);

    /** True in the standalone program (KWStandaloneServices::isStandaloneProgram). */
    static bool isStandalone();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSequencerPresetsModel)
};
