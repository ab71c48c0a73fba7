#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "core/KWChord.h"
#include "core/KWListener.h"
#include "panels/chord/KWChordNoteSelector.h"
#include "panels/sequencer/KWRhythmicPresetButton.h"
#include "panels/sequencer/KWSequencerMask.h"
#include "panels/sequencer/KWSequencerSteps.h"
#include "uikit/KWMaskComponent.h"
#include "uikit/lookandfeel/KWComboBoxLAF.h"
#include "uikit/lookandfeel/KWDiceButtonLAF.h"
#include "uikit/lookandfeel/KWStepRangeSliderLAF.h"
#include "uikit/widgets/KWMultiButton.h"
#include "uikit/widgets/KWRangeSlider.h"
#include "uikit/widgets/KWRoundedDrawableButton.h"
#include "uikit/widgets/KWSliderBox.h"

class KWManager;

/** The step sequencer: its switch, step count, step length, key selection with its play order,
    rhythm, chord count, infinity loop, active range, the step grid with both patterns, the two
    patterns' switches, copy and clear buttons, rotation while a rotate button is held, and the
    cover with the played chord's name while the sequencer is off.

    Every control writes the model at once and every shown value follows the model through its
    bindings; the panel keeps no state besides the direction of a held rotate button.
    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. Message thread only.
*/
class KWSequencerPanel : public juce::Component,
                         public KWListener,
                         public KWMultiButton<2>::Listener,
                         public KWSliderBox::Listener,
                         public juce::ComboBox::Listener,
                         public juce::Button::Listener,
                         public KWRangeSlider::RangeSliderListener,
                         public KWChordNoteSelector::Listener,
                         public juce::Timer
{
public:
    /** Period of the repeated shifts while a rotate button is held. */
    static constexpr int rotateRepeatMilliseconds = 250;

    /** What repeats the shifts of a held rotate button. By default the panel's own timer; a test
        may put a clock of its own in its place, which then calls timerCallback() itself.
    */
    class RepeatTimer
    {
    public:
        virtual ~RepeatTimer() = default;
        virtual void startRepeating (int periodMilliseconds) = 0;
        virtual void stopRepeating() = 0;
    };

    explicit KWSequencerPanel (KWManager& managerToUse);
    ~KWSequencerPanel() override;

    /** Null gives the repeat back to the panel's own timer. The given timer must outlive the panel
        or be replaced before it goes.
    */
    void setRepeatTimer (RepeatTimer* timer) noexcept { repeatTimer = timer; }

    /** The panel's bindings and connections (each bind runs its slot once now). */
    void connectModel();

    /** Lights the key of the chord that sounds (the played chord before the sequencer's), relative
        to the dice root; none when nothing sounds.
    */
    void updateNoteHighlights();
    /** Repairs the chord count and the active range after a change of the step count. */
    void stepsChanged();
    void sequencerEnabledChanged (bool enabled);
    void noteProgressionChanged (const KWNoteProgression& progression);
    void rhythmicPresetChanged (int index);

    void multiButtonChanged (KWMultiButton<2>* source, int selectedIndex) override;
    void sliderBoxValueChanged (KWSliderBox* box) override;
    void sliderBoxEditStarted (KWSliderBox* box) override;
    void sliderBoxIconClicked (KWSliderBox* box) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void rangeSliderDragStarted (KWRangeSlider* slider) override;
    void rangeSliderValuesChanged (KWRangeSlider* slider) override;
    void rangeSliderDoubleClicked (KWRangeSlider* slider) override;
    void noteSelectionChanged (KWChordNoteSelector* source) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    KWMultiButton<2>& getOnOffSwitch() noexcept { return *onOffSwitch; }
    KWMultiButton<2>& getProgRandSwitch() noexcept { return *progRandSwitch; }
    KWSliderBox& getStepsBox() noexcept { return *stepsBox; }
    KWSliderBox& getChordsCountBox() noexcept { return *chordsCountBox; }
    KWSliderBox& getCyclesBox() noexcept { return *cyclesBox; }
    juce::ComboBox& getNoteLengthBox() noexcept { return *noteLengthBox; }
    KWChordNoteSelector& getNoteSelector() noexcept { return *noteSelector; }
    KWRoundedDrawableButton& getNotePresetsButton() noexcept { return *notePresetsButton; }
    KWRhythmicPresetButton& getRhythmButton() noexcept { return *rhythmButton; }
    KWRangeSlider& getStepRangeSlider() noexcept { return *stepRangeSlider; }
    KWMaskComponent& getChordsCountMask() noexcept { return *chordsCountMask; }
    KWSequencerSteps& getGrid() noexcept { return *grid; }
    KWSequencerMask& getSequencerMask() noexcept { return *sequencerMask; }
    juce::TextButton& getDiceButton() noexcept { return *diceButton; }
    juce::TextButton& getPadsButton() noexcept { return *padsButton; }
    juce::Label& getTitleLabel() noexcept { return *titleLabel; }
    int getRotateDirection() const noexcept { return rotateDirection; }

private:
    void sliderBoxChanged (KWSliderBox* box, bool start);
    void storeActiveRangeFromSlider (int writeFlags);
    void startRepeat();
    void stopRepeat();

    KWManager& manager;

    std::unique_ptr<KWComboBoxLAF> comboLook;
    std::unique_ptr<KWStepRangeSliderLAF> stepRangeLook;
    std::unique_ptr<KWDiceButtonLAF> diceLook;
    std::unique_ptr<KWDiceButtonLAF> padsLook;

    std::unique_ptr<juce::TextButton> diceButton;
    std::unique_ptr<KWMultiButton<2>> onOffSwitch;
    std::unique_ptr<KWSliderBox> stepsBox;
    std::unique_ptr<juce::ComboBox> noteLengthBox;
    std::unique_ptr<KWMultiButton<2>> progRandSwitch;
    std::unique_ptr<KWChordNoteSelector> noteSelector;
    std::unique_ptr<KWRoundedDrawableButton> notePresetsButton;
    std::unique_ptr<KWRhythmicPresetButton> rhythmButton;
    std::unique_ptr<KWSliderBox> chordsCountBox;
    std::unique_ptr<KWSliderBox> cyclesBox;
    std::unique_ptr<juce::TextButton> padsButton;
    std::unique_ptr<juce::DrawableButton> rotateLeftButton;
    std::unique_ptr<juce::DrawableButton> rotateRightButton;
    std::unique_ptr<juce::DrawableButton> robotButton;
    std::unique_ptr<juce::DrawableButton> humanButton;
    std::unique_ptr<juce::DrawableButton> copyRobotButton;
    std::unique_ptr<juce::DrawableButton> copyHumanButton;
    std::unique_ptr<juce::DrawableButton> clearRobotButton;
    std::unique_ptr<juce::DrawableButton> clearHumanButton;
    std::unique_ptr<KWRangeSlider> stepRangeSlider;
    std::unique_ptr<KWSequencerSteps> grid;
    std::unique_ptr<KWSequencerMask> sequencerMask;
    std::unique_ptr<KWMaskComponent> chordsCountMask;
    /** Opaque and blank under the cover's ring while the cover shows: the controls below do not
        paint for the ring's frames.
    */
    std::unique_ptr<juce::Component> ringBacking;
    int rotateDirection = 0;
    std::unique_ptr<juce::Label> titleLabel;
    std::unique_ptr<juce::GlowEffect> titleGlow;

    RepeatTimer* repeatTimer = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSequencerPanel)
};
