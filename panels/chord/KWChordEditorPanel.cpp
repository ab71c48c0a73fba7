#include "panels/chord/KWChordEditorPanel.h"

#include "editor/KWLayout.h"
#include "processor/KWManager.h"

KWChordEditorPanel::KWChordEditorPanel (KWManager& managerToUse)
    : manager (managerToUse)
{
    juce::ignoreUnused (manager);
}

KWChordEditorPanel::~KWChordEditorPanel() = default;

juce::Rectangle<int> KWChordEditorPanel::getInversionsEditorBounds() const
{
    return KWLayout::proportional (getLocalBounds(), 0.0127f, 0.3253f, 0.3218f, 0.63f);
}
