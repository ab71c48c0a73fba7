#include "panels/chord/KWKeyboardPanel.h"

#include "processor/KWManager.h"

KWKeyboardPanel::KWKeyboardPanel (KWManager& managerToUse)
    : manager (managerToUse)
{
    juce::ignoreUnused (manager);
    chordName.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (chordName);
}

KWKeyboardPanel::~KWKeyboardPanel() = default;
