/*
 * Keeps the progress value and an optional results view that the panel owns.
 */
#include "panels/sequencer/KWRecognizerPanel.h"

#include "processor/KWManager.h"

KWRecognizerPanel::KWRecognizerPanel (KWManager& managerToUse)
    : manager (managerToUse)
{
    juce::ignoreUnused (manager);
}

KWRecognizerPanel::~KWRecognizerPanel() = default;

bool KWRecognizerPanel::isShowingResults() const
{
    // Existing but hidden results count as not showing.
    return results != nullptr && results->isVisible();
}

void KWRecognizerPanel::discardResults()
{
    results.reset();
}

void KWRecognizerPanel::setProgressValue (double newValue)
{
    // Clamped, so 1.2 is stored as 1.
    progressValue = juce::jlimit (0.0, 1.0, newValue);
    repaint();
}
