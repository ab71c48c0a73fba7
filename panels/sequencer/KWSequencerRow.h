#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWChord.h"
#include "core/KWListener.h"
#include "core/KWSequencerModel.h"

class KWManager;

/** One pattern of the step grid: its chords drawn as rounded blocks over the step cells, moved,
    stretched, deleted and selected with the mouse, and (on the user's row) the chord last played
    from note input placed on an empty step.

    The row keeps a copy of its bank and stores it back once per gesture. Message thread only.
*/
class KWSequencerRow : public juce::Component,
                       public KWListener
{
public:
    using Bank = KWSequencerModel::Value<KWChordList64>;
    using BankEnabled = KWSequencerModel::Value<bool>;

    /** Drag modes of a gesture. */
    enum DragMode
    {
        stretchLeft = 0,
        stretchRight = 1,
        move = 2,
        noDrag = 3
    };

    /** The row of `bank`, drawn in `colour`, switched by `bankEnabled`; both values belong to the
        manager's sequencer model. Connects to the model at once.
    */
    KWSequencerRow (KWManager& managerToUse, juce::Colour colour, Bank* bank, BankEnabled* bankEnabled, bool isRobot);
    ~KWSequencerRow() override;

    /** Binds the step count, active range, bank, bank switch, chord-root display and selection
        (and, on the generated row, the dice's new-pattern signals). Called by the constructor.
    */
    void connectModel();

    /** The result of a hit test: the chord's index (-1 none) and the zone (a DragMode). */
    struct Hit
    {
        int index = -1;
        int zone = noDrag;
    };

    /** The chord under a point of the row and the part of it the point lies on. */
    Hit hitChord (juce::Point<float> position) const;

    /** The boundary between steps nearest to x (may lie outside 0..steps). Computed in floating
        point, so a row narrower than its step count still gives a finite position.
    */
    int stepPositionOf (float x) const noexcept;
    /** The step under x (rounded down; may lie outside 0..steps - 1). */
    int stepUnder (float x) const noexcept;

    /** Cell k's bounds in the row; empty when k has no cell. */
    juce::Rectangle<float> getCellBounds (int k) const;
    int getNumCells() const noexcept;
    /** The block of a chord starting at `firstStep` and lasting `length` steps. */
    juce::Rectangle<float> getSpanRectangle (int firstStep, int length) const;
    /** The span rectangle widened by half a cell width on both sides. */
    juce::Rectangle<float> getHitRectangle (int firstStep, int length) const;

    int getStepCount() const noexcept { return steps; }
    const KWChordList64& getChords() const noexcept { return chords; }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getDragMode() const noexcept { return dragMode; }
    bool getIsRobot() const noexcept { return isRobot; }
    juce::Colour getColour() const noexcept { return colour; }
    juce::Range<int> getActiveRange() const noexcept { return activeRange; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void onStepsChanged (int n);
    void chordsChanged (const KWChordList64& list);
    void onBankEnabledChanged (bool enabled);
    void fadeIn (int milliseconds);
    void layoutCells();
    bool addPlayedChord (int step);
    void storeChords();
    void endGesture();
    void deleteChord (int index);

    KWManager& manager;
    const juce::Colour colour;
    Bank* const bank;
    BankEnabled* const bankEnabled;
    const bool isRobot;
    int steps = 32;
    juce::Range<int> activeRange;
    KWChordList64 chords;
    std::vector<juce::Rectangle<float>> cells;
    int dragMode = noDrag;
    int lastStep = -1;
    int dragIndex = -1;
    KWChord dragChord;
    bool addedByPress = false;
    int selectedIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSequencerRow)
};
