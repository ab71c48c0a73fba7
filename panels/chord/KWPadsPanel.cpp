#include "panels/chord/KWPadsPanel.h"

#include "processor/KWManager.h"

KWPadsPanel::KWPadsPanel (KWManager& managerToUse)
    : manager (managerToUse)
{
    juce::ignoreUnused (manager);
}

KWPadsPanel::~KWPadsPanel() = default;
