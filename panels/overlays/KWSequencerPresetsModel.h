#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/overlays/KWSequencerItem.h"
#include "processor/KWSequencerPresetContents.h"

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

    /** The export dialog's initial file: "Tonewisp Sequence(%Y.%m.%d-%H.%M)" at the given time, in
        lastExportFolder, or in the user's documents folder while no export has set one (or it is
        gone).
    */
    juce::File initialExportFile (juce::Time time) const;

    /** What the dialog's callback does once it closed: an empty or non-local result (cancelled)
        writes nothing; otherwise the contents are written there. Either way lastExportFolder
        becomes the result's folder (empty when cancelled). Returns the written file, or
        juce::File() when nothing was written.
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

    /** Opens the dialog; replaced in tests. By default launchAsync with exportDialogFlags. */
    std::function<void (juce::FileChooser&, std::function<void (const juce::FileChooser&)>)> launchChooser;
    /** Hands a written file to the host's drag and drop (by default through KWExternalDrag, the
        editor's one way out); replaced in tests. */
    std::function<void (const juce::File&, juce::Component*)> startExternalDrag;
    /** Tells the user that an export chosen in the dialog could not be written (the file chosen
        is left as it was); by default one short line through showExportStatus. Replaced in tests.
    */
    std::function<void (const juce::File& chosen)> reportExportFailure;
    /** Shows one short line about the last MIDI export in the panel (the empty text once an
        export succeeded); set by the panel that shows the list. No window is ever opened.
    */
    std::function<void (const juce::String& line)> showExportStatus;

    /** The line a failed export of the file shows. */
    static juce::String exportFailureLine (const juce::File& chosen);

    /** True in the standalone program (KWStandaloneServices::isStandaloneProgram). */
    static bool isStandalone();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSequencerPresetsModel)
};
