#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <bitset>

#include "core/KWListener.h"
#include "uikit/lookandfeel/ArpModeButtonLAF.h"
#include "uikit/lookandfeel/KWVolumeSliderLAF.h"
#include "uikit/widgets/KWCheckableComboBoxArpLook.h"
#include "uikit/widgets/KWRoundedDrawableButton.h"

class KWDiceModel;

/** The arpeggiator of the edited chord: its six play orders (with the infinity switch that draws
    the order again at every re-roll), its step length ("RATE") with the note lengths the dice may
    pick and the trigger that lets note input pick one, and its swing.

    Everything but the allowed note lengths belongs to the chord that the chord configuration
    adapter targets; the allowed set is the dice model's. While the sequencer's chord is the
    target, a mode click, a rate choice or a swing drag first moves the target to the sounding
    step. Message thread only.
*/
class KWArpEditor : public juce::Component,
                    public KWListener,
                    public juce::Button::Listener,
                    public KWCheckableComboBox::Listener,
                    public juce::Slider::Listener
{
public:
    static constexpr int numModes = 6;
    static constexpr int numNoteLengths = 12;

    /** Binds to the dice model's adapter at once; the dice model must outlive the editor. */
    explicit KWArpEditor (KWDiceModel& diceModel);
    ~KWArpEditor() override;

    KWRoundedDrawableButton& getInfinityButton() noexcept { return infinityButton; }
    /** Mode button 0..5 (a KWArpeggiatorMode); null outside. */
    juce::TextButton* getModeButton (int mode) noexcept;
    KWCheckableComboBoxArpLook& getNoteLengthCombo() noexcept { return noteLengthCombo; }
    KWRoundedDrawableButton& getTriggerButton() noexcept { return triggerButton; }
    juce::Slider& getSwingSlider() noexcept { return swingSlider; }

    void resized() override;
    void paint (juce::Graphics& g) override;

    void buttonClicked (juce::Button* button) override;
    void checkableComboBoxItemChecked (KWCheckableComboBox*) override;
    void checkableComboBoxSelectionChanged (KWCheckableComboBox*) override;
    void checkableComboBoxAllToggled (KWCheckableComboBox*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderValueChanged (juce::Slider*) override;

private:
    void connectModel();
    void onModeChanged (int mode);
    void onModeInfinityChanged (bool on);
    void onNoteLengthChanged (int noteLength);
    void onNoteLengthsTriggeredChanged (std::bitset<12> allowed);
    void onNoteLengthTriggerChanged (bool on);
    void onSwingChanged (int swing);

    /** While the sequencer's chord is the target, the sounding step becomes the target. */
    void moveToPlayingStep();

    KWDiceModel& dice;
    KWVolumeSliderLAF swingSliderLookAndFeel;
    ArpModeButtonLAF modeButtonLookAndFeel;
    KWRoundedDrawableButton infinityButton;
    std::array<juce::TextButton, numModes> modeButtons;
    KWCheckableComboBoxArpLook noteLengthCombo { true };
    KWRoundedDrawableButton triggerButton;
    juce::Slider swingSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWArpEditor)
};
