#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KWManager;

/** The settings overlay (kind 1): MIDI inputs and outputs, the controller channel and mappings,
    the keyboard mode and the built-in sound. Its close button is handled by the main view.

    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. Message thread only.
*/
class KWSettingsPanel : public juce::Component
{
public:
    explicit KWSettingsPanel (KWManager& managerToUse);
    ~KWSettingsPanel() override;

    void resized() override;

    /** The button that closes the overlay; the main view listens to it. */
    juce::Button& getCloseButton() noexcept { return *closeButton; }

private:
    KWManager& manager;
    std::unique_ptr<juce::DrawableButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSettingsPanel)
};
