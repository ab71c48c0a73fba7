#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"
#include "uikit/lookandfeel/KWHeaderButtonLAF.h"
#include "uikit/lookandfeel/KWTempoLabelLAF.h"
#include "uikit/lookandfeel/KWTempoSliderLAF.h"

#include <memory>

class KWManager;

/** The bar across the top of the main view: logo, reset, tempo, undo, panic and the toggles that open the presets and settings overlays and collapse the editor.

    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. In the plug-ins the tempo follows the host: the slider is disabled, there is
    no fine switch and the value display opens nothing. Message thread only.
*/
class KWHeaderPanel : public juce::Component,
                      public juce::Button::Listener,
                      public juce::Slider::Listener,
                      public KWListener
{
public:
    explicit KWHeaderPanel (KWManager& managerToUse);
    ~KWHeaderPanel() override;

    /** Fills the whole bar with KWColours::panelBackground; parked overlays lie behind it. */
    void paint (juce::Graphics& g) override;

    /** Places every control in proportions of the bar's size. */
    void resized() override;

    void buttonClicked (juce::Button* button) override;

    /** A tempo gesture begins: records one undo step holding the tempo as it is now. */
    void sliderDragStarted (juce::Slider* slider) override;

    /** Moves the standalone transport, stores "bpm" without notifying or undo and shows the value. */
    void sliderValueChanged (juce::Slider* slider) override;

    /** The listener of "bpm": the display, the fine range and the slider follow the tempo. */
    void tempoChanged (double bpm);

    /** The tempo's text: two decimals in fine mode, else the integer part. */
    static juce::String tempoText (double bpm, bool fine);

    juce::Slider& getTempoSlider() const noexcept { return *tempoSlider; }
    juce::TextButton& getTempoValue() const noexcept { return *tempoValue; }
    juce::TextButton& getFineSwitch() const noexcept { return *fineSwitch; }
    juce::DrawableButton& getUndoButton() const noexcept { return *undo; }
    bool isStandalone() const noexcept { return standalone; }

private:
    void setCoarseRange();
    void setFineRange (double bpm);
    void showTempo (double bpm);
    void followTempoWithTransport();

    KWManager& manager;
    const bool standalone;

    KWTempoSliderLAF sliderLookAndFeel;
    KWTempoLabelLAF valueLookAndFeel;
    KWHeaderButtonLAF buttonLookAndFeel { 1 };

    std::unique_ptr<juce::DrawableButton> logo;
    std::unique_ptr<juce::TextButton> reset;
    std::unique_ptr<juce::DrawableButton> tempoIcon;
    std::unique_ptr<juce::Slider> tempoSlider;
    std::unique_ptr<juce::TextButton> tempoValue;
    std::unique_ptr<juce::TextButton> fineSwitch;
    std::unique_ptr<juce::DrawableButton> undo;
    std::unique_ptr<juce::TextButton> panic;
    std::unique_ptr<juce::DrawableButton> edit;
    std::unique_ptr<juce::DrawableButton> settings;
    std::unique_ptr<juce::DrawableButton> collapse;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWHeaderPanel)
};
