#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "core/KWListener.h"
#include "panels/chord/KWArpTimeEditor.h"
#include "panels/chord/KWCheckableComboBoxWithArrows.h"
#include "panels/chord/KWInversionsEditor.h"
#include "panels/chord/KWVelocityEditor.h"
#include "uikit/lookandfeel/KWDiceButtonLAF.h"
#include "uikit/widgets/KWCheckableComboBox.h"
#include "uikit/widgets/KWRoundedDrawableButton.h"

class KWManager;

/** The band in which the user chooses the chord: root, scale and chord type with their allowed
    sets and triggers, the octave shift, the dice, the search button and the three voice editors.

    Root, scale and chord type are edited through the chord configuration adapter, so they apply to
    whichever chord it targets; the allowed sets, triggers and dice work on the dice model. Every
    control mirrors the model through the panel's bindings.
    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. Message thread only.
*/
class KWChordEditorPanel : public juce::Component,
                           public KWListener,
                           public KWCheckableComboBox::Listener,
                           public juce::Button::Listener
{
public:
    explicit KWChordEditorPanel (KWManager& managerToUse);
    ~KWChordEditorPanel() override;

    /** Where the inversions editor lies in this panel, at (0.0127, 0.3253, 0.3218, 0.63) of its
        size; the main view draws the tab behind it.
    */
    juce::Rectangle<int> getInversionsEditorBounds() const;

    KWCheckableComboBox& getRootsCombo() noexcept { return *rootsCombo; }
    KWCheckableComboBoxWithArrows& getScalesCombo() noexcept { return *scalesCombo; }
    KWCheckableComboBoxWithArrows& getChordsCombo() noexcept { return *chordsCombo; }
    KWCheckableComboBox& getOctaveCombo() noexcept { return *octaveCombo; }
    KWRoundedDrawableButton& getRootTriggerButton() noexcept { return *rootTriggerButton; }
    KWRoundedDrawableButton& getScaleTriggerButton() noexcept { return *scaleTriggerButton; }
    KWRoundedDrawableButton& getChordTriggerButton() noexcept { return *chordTriggerButton; }
    KWRoundedDrawableButton& getSearchButton() noexcept { return *searchButton; }
    KWRoundedDrawableButton& getScaleDiceButton() noexcept { return *scaleDiceButton; }
    KWRoundedDrawableButton& getChordDiceButton() noexcept { return *chordDiceButton; }
    juce::TextButton& getGlobalDiceButton() noexcept { return *globalDiceButton; }
    KWInversionsEditor& getInversionsEditor() noexcept { return *inversionsEditor; }
    KWVelocityEditor& getVelocityEditor() noexcept { return *velocityEditor; }
    KWArpTimeEditor& getArpTimeEditor() noexcept { return *arpTimeEditor; }

    void checkableComboBoxSelectionChanged (KWCheckableComboBox* combo) override;
    void checkableComboBoxItemChecked (KWCheckableComboBox* combo) override;
    void checkableComboBoxAllToggled (KWCheckableComboBox* combo) override;
    void buttonClicked (juce::Button* button) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void fillCombos();
    void connectModel();

    void onRootChanged (int root);
    void onRootTriggerChanged (bool on);
    void onRootsTriggeredChanged();
    void onScaleChanged (int scale);
    void onScaleTriggerChanged (bool on);
    void onScalesTriggeredChanged();
    void onChordChanged (int chord);
    void onChordTriggerChanged (bool on);
    void onChordsTriggeredChanged();
    void onGlobalOctaveChanged (int octave);

    /** Root, scale and chord type of every generated chord := the dice's; one undo step within the
        open transaction. `what`: 0 all three, 1 the scale only, 2 the chord type only.
    */
    void rewriteGeneratedChords (int what);

    /** A trigger click: refused (back to off, model untouched) only when switching on with an empty
        allowed set; otherwise the trigger takes the button's state.
    */
    template <typename Trigger, typename Set>
    void triggerClicked (juce::Button& button, Trigger& trigger, const Set& allowed);

    KWManager& manager;
    std::unique_ptr<KWDiceButtonLAF> diceLookAndFeel;
    std::unique_ptr<KWCheckableComboBox> octaveCombo;
    std::unique_ptr<KWCheckableComboBox> rootsCombo;
    std::unique_ptr<KWRoundedDrawableButton> rootTriggerButton;
    std::unique_ptr<KWRoundedDrawableButton> searchButton;
    std::unique_ptr<KWCheckableComboBoxWithArrows> scalesCombo;
    std::unique_ptr<KWRoundedDrawableButton> scaleDiceButton;
    std::unique_ptr<KWRoundedDrawableButton> scaleTriggerButton;
    std::unique_ptr<juce::TextButton> globalDiceButton;
    std::unique_ptr<KWCheckableComboBoxWithArrows> chordsCombo;
    std::unique_ptr<KWRoundedDrawableButton> chordDiceButton;
    std::unique_ptr<KWRoundedDrawableButton> chordTriggerButton;
    std::unique_ptr<KWInversionsEditor> inversionsEditor;
    std::unique_ptr<KWVelocityEditor> velocityEditor;
    std::unique_ptr<KWArpTimeEditor> arpTimeEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWChordEditorPanel)
};
