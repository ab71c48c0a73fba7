#include "editor/KWHeaderPanel.h"

#include "processor/KWManager.h"

KWHeaderPanel::KWHeaderPanel (KWManager& managerToUse)
    : manager (managerToUse)
{
    juce::ignoreUnused (manager);
}

KWHeaderPanel::~KWHeaderPanel() = default;
