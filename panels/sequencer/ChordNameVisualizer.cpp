#include "panels/sequencer/ChordNameVisualizer.h"

#include "processor/KWManager.h"

ChordNameVisualizer::ChordNameVisualizer (KWManager& managerToUse)
    : manager (managerToUse)
{
    label = std::make_unique<juce::Label> ("chordNameMask", "CHORD");
    addAndMakeVisible (*label);
}

ChordNameVisualizer::~ChordNameVisualizer() = default;
void ChordNameVisualizer::enablementChanged() {}
void ChordNameVisualizer::resized() {}
void ChordNameVisualizer::paint (juce::Graphics&) {}
void ChordNameVisualizer::chordChanged() {}
void ChordNameVisualizer::timerCallback() {}
