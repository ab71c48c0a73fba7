#include "panels/sequencer/KWSequencerPanel.h"

#include "processor/KWManager.h"

KWSequencerPanel::KWSequencerPanel (KWManager& managerToUse)
    : manager (managerToUse)
{
    juce::ignoreUnused (manager);
}

KWSequencerPanel::~KWSequencerPanel() = default;
