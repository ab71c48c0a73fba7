#pragma once

#include <array>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"
#include "uikit/lookandfeel/KWGridSelectorButtonLAF.h"
#include "uikit/lookandfeel/PanelLAF.h"

class KWManager;
class KWRhythmicPresetsModel;

/** The overlay that chooses the rhythm of the generated pattern (overlay kind 7): a grid of the
    18 factory rhythms, a name field with "SAVE" that stores the current sequence's rhythm as a
    user rhythm, and the list of the user rhythms.

    Choosing a rhythm regenerates the generated pattern as one undo step; the rhythm index itself
    records none, so an undo brings back the previous pattern and keeps the chosen rhythm.
    Built by the main view with the model root, which it reaches only through its values, signals
    and operations; it owns the user list's model, which lives as long as the panel. Message
    thread only.
*/
class KWRhythmicPresetsPanel : public juce::Component,
                               public juce::Button::Listener,
                               public KWListener
{
public:
    static constexpr int numFactoryButtons = 18;

    explicit KWRhythmicPresetsPanel (KWManager& managerToUse);
    ~KWRhythmicPresetsPanel() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** A factory button selects its rhythm and regenerates the pattern in one transaction;
        "SAVE" saves a user rhythm under the typed name (nothing for an empty name) and empties
        the field.
    */
    void buttonClicked (juce::Button* button) override;
    /** A double click on an enabled factory button closes the overlay (its clicks already chose
        the rhythm).
    */
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** Lights the factory button of the index, or selects its user row (18 + row); an index
        naming neither lights and selects nothing.
    */
    void rhythmicPresetChanged (int index);
    /** Updates the user list's rows; the selection stays unless its row is gone. */
    void onUserPresetsChanged();

    juce::TextButton& getFactoryButton (int index) const noexcept { return *factoryButtons[(size_t) index]; }
    juce::TextEditor& getNameEditor() const noexcept { return *nameEditor; }
    juce::TextButton& getSaveButton() const noexcept { return *saveButton; }
    juce::ListBox& getUserList() const noexcept { return *userList; }
    KWRhythmicPresetsModel& getUserListModel() const noexcept { return *userListModel; }

private:
    void connectModel();

    KWManager& manager;
    // Declared before the list: the list box and its rows go first.
    std::unique_ptr<KWRhythmicPresetsModel> userListModel;
    std::unique_ptr<PanelLAF> panelLook;
    std::unique_ptr<KWGridSelectorButtonLAF> gridLook;
    std::array<std::unique_ptr<juce::TextButton>, numFactoryButtons> factoryButtons;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::ListBox> userList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWRhythmicPresetsPanel)
};
