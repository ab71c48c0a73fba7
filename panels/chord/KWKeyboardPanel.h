#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "core/KWListener.h"
#include "panels/chord/KWBottomPresetSelector.h"
#include "processor/presets/KWSequencerPreset.h"
#include "uikit/KWExternalDrag.h"
#include "uikit/lookandfeel/KWDragButtonLAF.h"
#include "uikit/lookandfeel/KWTransportToggleLAF.h"
#include "uikit/lookandfeel/ShowPresetsLAF.h"
#include "uikit/widgets/KWMidiKeyboard.h"

class KWManager;
class KWStandaloneServices;

/** The strip along the bottom of the main view: the name of the sounding chord, the on-screen
    keyboard with its octave buttons, "PRESETS" sliding up the row of sixteen sequence slots, and
    either the MIDI drag sources "DRAG CHORD" / "DRAG SEQ" (plug-ins) or the "Play" transport
    toggle (standalone program).

    Built by the main view with the model root, which it reaches only through its values, signals
    and operations; only whether the slot row is shown is its own. Message thread only.
*/
class KWKeyboardPanel : public juce::Component,
                        public KWListener,
                        public juce::Button::Listener,
                        public juce::Timer
{
public:
    explicit KWKeyboardPanel (KWManager& managerToUse);
    ~KWKeyboardPanel() override;

    /** The label "chordName" with the name of the sounding chord; the main view shows and hides
        it with the pads and the sequencer.
    */
    juce::Label& getChordNameLabel() noexcept { return chordName; }
    KWMidiKeyboard& getKeyboard() noexcept { return *keyboard; }
    KWBottomPresetSelector& getPresetRow() noexcept { return *presetRow; }
    /** "Play" in the standalone program; null in the plug-ins. */
    juce::TextButton* getPlayButton() noexcept { return playButton.get(); }
    bool isSelectorShown() const noexcept { return selectorShown; }

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;
    /** Drags from "DRAG CHORD" / "DRAG SEQ": the file is written and its drag started on the first
        drag event of a press only.
    */
    void mouseDrag (const juce::MouseEvent& e) override;
    void buttonClicked (juce::Button* button) override;
    /** Every 100 ms while the name's strength changes: the chord name shows at full strength
        from the first tick after a chord starts, and fades out over 15 ticks after it stops
        (two of the fade's 30 steps per tick). The timer runs
        only from a chord's start or end until the name is shown in full or gone.
    */
    void timerCallback() override;

    /** Milliseconds between fade steps. */
    static constexpr int fadeTickPeriod = 100;

private:
    void connectModel();
    void chordChanged();
    void startFadeTicks();
    void onSequencerPresetsChanged (const std::vector<KWSequencerPreset>& presets);
    void onKeyboardStartNoteChanged (int start);
    void onSequencerEnabledChanged (bool enabled);
    void onPlayClicked();
    void onPlayStateChanged (bool playing);

    void scrollBy (int semitones);
    void toggleSelector();
    void slotClicked (int index);
    void dragChord();
    void dragSequence();
    /** The rectangles of the keyboard and the slot row with the row shown or hidden. */
    juce::Rectangle<int> keyboardBounds (bool shown, bool truncate) const;
    juce::Rectangle<int> presetRowBounds (bool shown, bool truncate) const;

    KWManager& manager;

    ShowPresetsLAF showPresetsLook;
    KWDragButtonLAF dragButtonLook;
    KWTransportToggleLAF transportLook;

    /** The label's component effect; made before the label, gone after it. */
    juce::GlowEffect glow;
    juce::Label chordName { "chordName", "CMaj7" };
    juce::TextButton presetsButton { "PRESETS" };
    juce::DrawableButton scrollLeft { "scrollLeft", juce::DrawableButton::ImageFitted };
    juce::DrawableButton scrollRight { "scrollRight", juce::DrawableButton::ImageFitted };
    juce::TextButton dragChordButton { "DRAG CHORD" };
    juce::TextButton dragSeqButton { "DRAG SEQ" };
    std::unique_ptr<juce::TextButton> playButton;
    std::unique_ptr<KWMidiKeyboard> keyboard;
    std::unique_ptr<KWBottomPresetSelector> presetRow;

    bool selectorShown = false;
    bool chordSounding = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> fade;
    KWExternalDrag dragGate;
    /** The standalone services whose play-state callback this strip installed; cleared on
        destruction.
    */
    KWStandaloneServices* installedServices = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWKeyboardPanel)
};
