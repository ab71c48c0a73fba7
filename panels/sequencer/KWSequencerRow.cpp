#include "panels/sequencer/KWSequencerRow.h"

#include "processor/KWManager.h"

KWSequencerRow::KWSequencerRow (KWManager& managerToUse, juce::Colour colourToUse, Bank* bankToUse, BankEnabled* bankEnabledToUse, bool isRobotRow)
    : manager (managerToUse)
    , colour (colourToUse)
    , bank (bankToUse)
    , bankEnabled (bankEnabledToUse)
    , isRobot (isRobotRow)
{
    connectModel();
}

KWSequencerRow::~KWSequencerRow() = default;

void KWSequencerRow::connectModel() {}

KWSequencerRow::Hit KWSequencerRow::hitChord (juce::Point<float>) const { return {}; }
int KWSequencerRow::stepPositionOf (float) const noexcept { return 0; }
int KWSequencerRow::stepUnder (float) const noexcept { return 0; }
juce::Rectangle<float> KWSequencerRow::getCellBounds (int) const { return {}; }
int KWSequencerRow::getNumCells() const noexcept { return (int) cells.size(); }
juce::Rectangle<float> KWSequencerRow::getSpanRectangle (int, int) const { return {}; }
juce::Rectangle<float> KWSequencerRow::getHitRectangle (int, int) const { return {}; }
void KWSequencerRow::mouseDown (const juce::MouseEvent&) {}
void KWSequencerRow::mouseDrag (const juce::MouseEvent&) {}
void KWSequencerRow::mouseUp (const juce::MouseEvent&) {}
void KWSequencerRow::mouseDoubleClick (const juce::MouseEvent&) {}
void KWSequencerRow::mouseMove (const juce::MouseEvent&) {}
void KWSequencerRow::mouseEnter (const juce::MouseEvent&) {}
void KWSequencerRow::mouseExit (const juce::MouseEvent&) {}
void KWSequencerRow::resized() {}
void KWSequencerRow::paint (juce::Graphics&) {}
void KWSequencerRow::onStepsChanged (int) {}
void KWSequencerRow::chordsChanged (const KWChordList64&) {}
void KWSequencerRow::onBankEnabledChanged (bool) {}
void KWSequencerRow::fadeIn (int) {}
void KWSequencerRow::layoutCells() {}
bool KWSequencerRow::addPlayedChord (int) { return false; }
void KWSequencerRow::storeChords() {}
void KWSequencerRow::endGesture() {}
void KWSequencerRow::deleteChord (int) {}
