#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <memory>

#include "core/KWListener.h"
#include "panels/chord/KWPadButton.h"
#include "uikit/lookandfeel/KWDiceButtonLAF.h"
#include "uikit/lookandfeel/KWHeaderButtonLAF.h"

class KWManager;

/** The sixteen pads that play and store chords; shown in place of the sequencer panel while "padsVisible" is on.

    Holding a pad with a chord plays it through the renderer; clicking an empty pad stores the chord
    note input played last; clear mode removes chords pad by pad. The pads mirror the model's pad
    list and change it only through its values and operations.
    Built by the main view with the model root. Message thread only.
*/
class KWPadsPanel : public juce::Component,
                    public juce::Button::Listener,
                    public KWListener
{
public:
    static constexpr int numPads = 16;

    explicit KWPadsPanel (KWManager& managerToUse);
    ~KWPadsPanel() override;

    /** Makes the panel's four bindings (each runs its handler once now). */
    void connectModel();

    /** Shows the model's pad list on the pads; chords without a pad (number outside 0..15) are
        left out.
    */
    void refreshPads();

    /** The pad with the number 0..15; null for any other number. */
    KWPadButton* getPad (int padIndex) noexcept;
    juce::TextButton& getHidePadsButton() noexcept { return hidePadsButton; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

private:
    void padClicked (KWPadButton& pad);
    void removePadChord (KWPadButton& pad);
    void storePlayedChord (KWPadButton& pad);
    /** Position of the pad's chord in the pad list, or -1 for an empty pad. */
    int slotOf (int padIndex) const;

    KWHeaderButtonLAF textButtonLook { 1 };
    KWDiceButtonLAF hideButtonLook { true, true };

    juce::TextButton latchButton { "Latch" };
    juce::TextButton saveButton { "Save" };
    juce::TextButton clearButton { "Clear" };
    juce::TextButton clearAllButton { "Clear All" };

    std::array<std::unique_ptr<KWPadButton>, numPads> pads;
    /** Pad number -> position of its chord in the pad list; absent numbers are empty pads. */
    std::map<int, int> padSlots;
    KWPadButton* pressedPad = nullptr;
    int pressedPadIndex = -1;

    juce::TextButton hidePadsButton;

    KWManager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPadsPanel)
};
