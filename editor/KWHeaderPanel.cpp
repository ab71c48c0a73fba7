#include "editor/KWHeaderPanel.h"

#include "editor/KWColours.h"
#include "processor/KWManager.h"

KWHeaderPanel::KWHeaderPanel (KWManager& managerToUse)
    : manager (managerToUse)
{
    juce::ignoreUnused (manager);
}

KWHeaderPanel::~KWHeaderPanel() = default;

void KWHeaderPanel::paint (juce::Graphics& g)
{
    g.fillAll (KWColours::panelBackground);
}
