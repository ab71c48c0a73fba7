#include "panels/sequencer/KWSequencerMask.h"

KWSequencerMask::KWSequencerMask (KWManager& managerToUse)
{
    circle = std::make_unique<ChordCircleWithMotion>();
    nameDisplay = std::make_unique<ChordNameVisualizer> (managerToUse);
    addAndMakeVisible (*circle);
    addAndMakeVisible (*nameDisplay);
}

KWSequencerMask::~KWSequencerMask() = default;
void KWSequencerMask::resized() {}
void KWSequencerMask::paint (juce::Graphics&) {}
