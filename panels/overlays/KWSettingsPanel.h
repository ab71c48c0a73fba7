#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "core/KWListener.h"
#include "processor/KWMidiManager.h"
#include "uikit/lookandfeel/KWComboBoxLAF.h"
#include "uikit/lookandfeel/KWHeaderButtonLAF.h"
#include "uikit/lookandfeel/KWMidiDevicesTabsLAF.h"
#include "uikit/lookandfeel/KWMidiMappingComboLAF.h"
#include "uikit/widgets/KWRoundDrawableButton.h"

class KWManager;
class KWStandaloneServices;

/** The settings overlay (kind 1): the controller channel, the MIDI outputs with their channels,
    in the standalone program the MIDI inputs, the controllers of the 42 actions, and the
    "Keyboard Mode" and (standalone only) "Built-in Sound" switches. Every control writes the model
    at once and records no undo; the lists are views of the MIDI manager's lists.

    Built by the main view with the model root; its close button is handled by the main view.
    Message thread only: MIDI manager calls and value changes that arrive on another thread are
    carried over to the message thread before any component is touched.
*/
class KWSettingsPanel : public juce::Component,
                        public juce::ComboBox::Listener,
                        public KWMidiManager::Listener,
                        public KWListener
{
public:
    /** A titled two-position switch: the left option is chosen while the button is off, the right
        one while it is on. Its own look-and-feel.
    */
    class ToggleComponent : public juce::Component,
                            public juce::LookAndFeel_V4
    {
    public:
        ToggleComponent (const juce::String& title, const juce::String& leftText, const juce::String& rightText);
        ~ToggleComponent() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

        /** The knob; on means the switch stands right. The owner sets its state and click handler. */
        juce::ToggleButton& getButton() noexcept { return button; }

        bool standsRight() const noexcept { return button.getToggleState(); }

        const juce::String title, leftText, rightText;

    private:
        /** Repaints the switch whenever its state changes, with or without notification. */
        class Knob : public juce::ToggleButton
        {
        public:
            void buttonStateChanged() override;
        };

        Knob button;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleComponent)
    };

    /** The MIDI inputs of the standalone program: a row per input of the MIDI manager, a dot on
        those the standalone holder's device manager has enabled; a click toggles one.
    */
    class MidiInputsListModel : public juce::ListBoxModel
    {
    public:
        MidiInputsListModel (KWSettingsPanel& owner, KWMidiManager& midiManager);
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

    private:
        KWSettingsPanel& owner;
        KWMidiManager& midiManager;
    };

    /** The output records: a row each with the device's name, a dot while open, a channel combo;
        a click outside the combo opens or closes the output.
    */
    class MidiOutputsListModel : public juce::ListBoxModel
    {
    public:
        MidiOutputsListModel (KWSettingsPanel& owner, KWMidiManager& midiManager);
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

    private:
        KWSettingsPanel& owner;
        KWMidiManager& midiManager;
    };

    /** The 42 actions of midiActionTable in table order, each with its controller combo. */
    class MidiMappingsListModel : public juce::ListBoxModel
    {
    public:
        explicit MidiMappingsListModel (KWSettingsPanel& owner);
        int getNumRows() override { return KWMidiManager::numActions; }
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    private:
        KWSettingsPanel& owner;
    };

    /** One output row: the channel combo ("Ch. 1" .. "Ch. 16", ids 1..16). Clicks beside the
        combo go through to the list row.
    */
    class MidiOutputsListItem : public juce::Component
    {
    public:
        explicit MidiOutputsListItem (juce::LookAndFeel* look);
        ~MidiOutputsListItem() override;
        void resized() override;

        juce::ComboBox combo;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOutputsListItem)
    };

    /** One mapping row: the action's name and its controller combo ("-" id 1, then "CC0" ..
        "CC127", ids 2..129). Clicks beside the combo go through to the list row.
    */
    class MidiMappingsListItem : public juce::Component
    {
    public:
        explicit MidiMappingsListItem (juce::LookAndFeel* look);
        ~MidiMappingsListItem() override;
        void resized() override;

        juce::Label label;
        juce::ComboBox combo;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMappingsListItem)
    };

    explicit KWSettingsPanel (KWManager& managerToUse);
    ~KWSettingsPanel() override;

    /** Standalone program: the services through which the input list enables the MIDI inputs, as
        the standalone holder registers them on the model root; null in the plug-ins.
    */
    KWStandaloneServices* getStandaloneHolder() const noexcept;

    void comboBoxChanged (juce::ComboBox* combo) override;

    /** Any thread; the work is done on the message thread. */
    void midiInputsChanged() override;
    void midiOutputsChanged() override;
    void midiMappingsChanged() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The button that closes the overlay; the main view listens to it. */
    juce::Button& getCloseButton() noexcept { return *closeButton; }

    /** True when built as the standalone program's panel (input list, "Built-in Sound"). */
    bool isStandalone() const noexcept { return standalone; }

    juce::ComboBox& getChannelCombo() noexcept { return *ccChannelCombo; }
    juce::ListBox& getOutputsList() noexcept { return *outputsList; }
    juce::ListBox& getMappingsList() noexcept { return *mappingsList; }
    /** Standalone only, else null. */
    juce::ListBox* getInputsList() noexcept { return inputsList.get(); }
    juce::TabbedComponent* getDeviceTabs() noexcept { return deviceTabs.get(); }
    juce::TextButton& getResetButton() noexcept { return *resetButton; }
    juce::TextButton& getClearButton() noexcept { return *clearButton; }
    ToggleComponent& getKeyboardModeSwitch() noexcept { return *keyboardModeSwitch; }
    /** Standalone only, else null. */
    ToggleComponent* getBuiltInSoundSwitch() noexcept { return builtInSoundSwitch.get(); }

    /** The area behind the output rows, as painted. */
    juce::Rectangle<int> getOutputsArea() const;

private:
    void connectModel();
    /** Runs the work now on the message thread, else posts it there (dropped if the panel goes). */
    void onMessageThread (std::function<void()> work);
    void refreshChannelCombo();
    void setUpList (juce::ListBox& list, juce::Colour background, juce::Colour thumb);
    static void paintDeviceRow (juce::Graphics& g, const juce::String& name, bool active, int width, int height);

    const bool standalone;

    std::unique_ptr<MidiInputsListModel> inputsModel;
    std::unique_ptr<MidiOutputsListModel> outputsModel;
    std::unique_ptr<MidiMappingsListModel> mappingsModel;

    KWManager& manager;
    KWMidiManager& midiManager;

    std::unique_ptr<KWRoundDrawableButton> closeButton;
    std::unique_ptr<juce::Label> titleLabel;
    std::unique_ptr<juce::Label> ccChannelLabel;
    std::unique_ptr<juce::ComboBox> ccChannelCombo;
    std::unique_ptr<juce::Label> externalOutputsLabel;
    std::unique_ptr<juce::TabbedComponent> deviceTabs;
    std::unique_ptr<juce::ListBox> inputsList;
    std::unique_ptr<juce::ListBox> outputsList;
    std::unique_ptr<juce::Label> mappingsLabel;
    std::unique_ptr<juce::ListBox> mappingsList;
    std::unique_ptr<juce::TextButton> clearButton;
    std::unique_ptr<juce::TextButton> resetButton;
    std::unique_ptr<ToggleComponent> keyboardModeSwitch;
    std::unique_ptr<ToggleComponent> builtInSoundSwitch;

    KWComboBoxLAF comboLook { 0.5f, juce::Justification::centred };
    KWMidiMappingComboLAF rowComboLook;
    KWMidiDevicesTabsLAF devicesTabsLook;
    KWHeaderButtonLAF buttonLook { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSettingsPanel)
};
