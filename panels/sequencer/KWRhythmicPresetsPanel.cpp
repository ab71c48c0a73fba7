/*
 * Holds the manager by reference; the panel neither creates nor deletes it.
 */
#include "panels/sequencer/KWRhythmicPresetsPanel.h"

#include "processor/KWManager.h"

KWRhythmicPresetsPanel::KWRhythmicPresetsPanel (KWManager& managerToUse)
    : manager (managerToUse)
{
    juce::ignoreUnused (manager);
}

KWRhythmicPresetsPanel::~KWRhythmicPresetsPanel() = default;
