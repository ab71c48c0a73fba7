#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"
#include "uikit/widgets/KWPresetList.h"
#include "uikit/widgets/KWRoundDrawableButton.h"

class KWManager;
class KWPadsPresetsModel;
class KWSequencerPresetsModel;
class KWSessionPresetsModel;

/** The overlay with the session, sequence and pads preset lists (overlay kind 2): three columns
    ("SAVE SESSION", "SAVE SEQUENCER", "SAVE PADS"), each with a name field, "SAVE" and the list
    of its presets, and a close button.

    The panel keeps no preset data: it owns the list models of its three list boxes, which read
    the presets manager's lists, and refreshes the boxes whenever any of the lists changes. The
    models live as long as the panel, that is as long as the editor. Message thread only.
*/
class KWPresetsPanel : public juce::Component,
                       public KWListener,
                       public juce::Button::Listener
{
public:
    explicit KWPresetsPanel (KWManager& managerToUse);
    ~KWPresetsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** A column's "SAVE" saves a preset of its kind under the typed name (nothing for an empty
        name) and empties the field; the close button hides the overlay.
    */
    void buttonClicked (juce::Button* button) override;

    KWRoundDrawableButton& getCloseButton() const noexcept { return *closeButton; }
    KWPresetList& getSessionColumn() const noexcept { return *sessionColumn; }
    KWPresetList& getSequencerColumn() const noexcept { return *sequencerColumn; }
    KWPresetList& getPadsColumn() const noexcept { return *padsColumn; }

    KWSessionPresetsModel& getSessionPresetsModel() const noexcept { return *sessionPresetsModel; }
    KWSequencerPresetsModel& getSequencerPresetsModel() const noexcept { return *sequencerPresetsModel; }
    KWPadsPresetsModel& getPadsPresetsModel() const noexcept { return *padsPresetsModel; }

private:
    void connectModel();
    /** Updates all three list boxes, whichever list changed. */
    void onPresetListsChanged();
    /** Gives the keyboard focus to the pads column's name field. */
    void onPadsSaveRequested();
    /** One short line under the column of the list whose change could not be written, and the
        last MIDI export's line under the sequence column (a failure in the alert colour, the
        file written in the dim text colour); none once writes succeed again.
    */
    void showStatusLines();

    KWManager& manager;
    // Declared before the columns: the list boxes and their rows go first.
    std::unique_ptr<KWSessionPresetsModel> sessionPresetsModel;
    std::unique_ptr<KWSequencerPresetsModel> sequencerPresetsModel;
    std::unique_ptr<KWPadsPresetsModel> padsPresetsModel;
    std::unique_ptr<KWRoundDrawableButton> closeButton;
    std::unique_ptr<KWPresetList> sessionColumn;
    std::unique_ptr<KWPresetList> sequencerColumn;
    std::unique_ptr<KWPresetList> padsColumn;
    juce::String exportStatus;
    bool exportFailed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsPanel)
};
