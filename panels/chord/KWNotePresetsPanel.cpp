/*
 * Stores the manager reference and sets up no drawing, children or bindings.
 */
#include "panels/chord/KWNotePresetsPanel.h"

#include "processor/KWManager.h"

KWNotePresetsPanel::KWNotePresetsPanel (KWManager& managerToUse)
    : manager (managerToUse)
{
    juce::ignoreUnused (manager);
}

KWNotePresetsPanel::~KWNotePresetsPanel() = default;
