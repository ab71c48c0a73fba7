#include "panels/sequencer/KWSequencerSteps.h"

#include "editor/KWColours.h"
#include "processor/KWManager.h"

KWSequencerSteps::KWSequencerSteps (KWManager& managerToUse)
    : manager (managerToUse)
{
    robotRow = std::make_unique<KWSequencerRow> (manager, KWColours::alert, &manager.sequencer.zadurOzazid, &manager.sequencer.robotEnabled, true);
    humanRow = std::make_unique<KWSequencerRow> (manager, juce::Colour (humanColour), &manager.sequencer.humanChords, &manager.sequencer.humanEnabled, false);
    addAndMakeVisible (*robotRow);
    addAndMakeVisible (*humanRow);
}

KWSequencerSteps::~KWSequencerSteps() = default;

void KWSequencerSteps::playingStepChanged (int s) { playingStep = s; }
juce::Rectangle<float> KWSequencerSteps::getCellBounds (int) const { return {}; }
void KWSequencerSteps::resized() {}
void KWSequencerSteps::paint (juce::Graphics&) {}
void KWSequencerSteps::layoutCells() {}
