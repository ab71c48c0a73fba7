#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "core/KWListener.h"
#include "panels/sequencer/KWSequencerRow.h"

class KWManager;

/** The step grid: a mark under every step, a bar behind every group of four, the step the
    renderer plays lit below the rows, and the two pattern rows (generated above, the user's
    below). Message thread only.
*/
class KWSequencerSteps : public juce::Component,
                         public KWListener
{
public:
    /** Builds both rows and binds the step count and the renderer's playing step. */
    explicit KWSequencerSteps (KWManager& managerToUse);
    ~KWSequencerSteps() override;

    /** Lights step s; repaints only the strip below the rows. */
    void playingStepChanged (int s);

    KWSequencerRow& getRobotRow() noexcept { return *robotRow; }
    KWSequencerRow& getHumanRow() noexcept { return *humanRow; }
    int getStepCount() const noexcept { return steps; }
    int getPlayingStep() const noexcept { return playingStep; }
    /** Cell k's bounds in the grid; empty when k has no cell. */
    juce::Rectangle<float> getCellBounds (int k) const;
    int getNumCells() const noexcept { return (int) cells.size(); }

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** Block colour of the user's row. */
    static constexpr juce::uint32 humanColour = 0xff00ffa8;

private:
    void layoutCells();

    std::vector<juce::Rectangle<float>> cells;
    KWManager& manager;
    int steps = 32;
    int playingStep = 0;
    std::unique_ptr<KWSequencerRow> robotRow;
    std::unique_ptr<KWSequencerRow> humanRow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSequencerSteps)
};
