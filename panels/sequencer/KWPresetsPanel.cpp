/*
 * Holds the manager by reference, so the panel never owns it.
 */
#include "panels/sequencer/KWPresetsPanel.h"

#include "processor/KWManager.h"

KWPresetsPanel::KWPresetsPanel (KWManager& managerToUse)
    : manager (managerToUse)
{
    juce::ignoreUnused (manager);
}

KWPresetsPanel::~KWPresetsPanel() = default;
