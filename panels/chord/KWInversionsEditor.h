#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "core/KWListener.h"
#include "panels/chord/KWChordConfigurationTabCommon.h"
#include "uikit/KWMaskComponent.h"
#include "uikit/lookandfeel/KWInversionToggleLAF.h"
#include "uikit/widgets/KWMultiButton.h"

class KWDiceModel;

/** The "VOICES" tab of the chord editor: for each of the five voices of the targeted chord whether
    it sounds and its octave shift (-12, 0, +12), with the die, infinity, lock and reset of the
    inversions group. Row 0 (top) is voice 5, row 4 voice 1.

    Rows beyond the chord type's note count are masked; a disabled voice's octave selector is
    masked while its switch stays usable. Every edit goes through the chord configuration adapter,
    after one undo snapshot; while the sequencer's chord is the target, the edit first moves the
    target to the sounding step. Message thread only.
*/
class KWInversionsEditor : public KWChordConfigurationTabCommon,
                           public KWMultiButton<3>::Listener,
                           public juce::Button::Listener,
                           public KWListener
{
public:
    static constexpr int numRows = 5;

    explicit KWInversionsEditor (KWDiceModel& diceModelToUse);
    ~KWInversionsEditor() override;

    juce::ToggleButton& getVoiceToggle (int row) { return *voiceToggles[(size_t) row]; }
    KWMultiButton<3>& getOctaveSelector (int row) { return *octaveSelectors[(size_t) row]; }
    KWMaskComponent& getChordTypeMask (int row) { return *chordTypeMasks[(size_t) row]; }
    KWMaskComponent& getVoiceOffMask (int row) { return *voiceOffMasks[(size_t) row]; }

    void buttonClicked (juce::Button* button) override;
    void multiButtonChanged (KWMultiButton<3>* source, int selectedIndex) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void connectModel();
    void onInfinityChanged (bool on);
    void onLockChanged (bool on);
    void onChordChanged (int chordType);
    void onInversionsChanged();

    /** Moves the target to the sounding step while the sequencer's chord is edited. */
    void followPlayingStep();

    KWDiceModel& dice;
    std::unique_ptr<KWInversionToggleLAF> toggleLookAndFeel;
    std::array<std::unique_ptr<juce::ToggleButton>, numRows> voiceToggles;
    std::array<std::unique_ptr<KWMultiButton<3>>, numRows> octaveSelectors;
    std::array<std::unique_ptr<KWMaskComponent>, numRows> chordTypeMasks;
    std::array<std::unique_ptr<KWMaskComponent>, numRows> voiceOffMasks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWInversionsEditor)
};
