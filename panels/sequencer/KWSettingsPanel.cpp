/*
 * Shows the settings overlay's close button and places it in proportion to the panel's size; the
 * button is owned here, since adding a child does not transfer ownership.
 */
#include "panels/sequencer/KWSettingsPanel.h"

#include "editor/KWLayout.h"
#include "processor/KWManager.h"

KWSettingsPanel::KWSettingsPanel (KWManager& managerToUse)
    : manager (managerToUse)
    , closeButton (std::make_unique<juce::DrawableButton> ("closeButton", juce::DrawableButton::ImageFitted))
{
    juce::ignoreUnused (manager);
    addAndMakeVisible (*closeButton);
}

KWSettingsPanel::~KWSettingsPanel() = default;

void KWSettingsPanel::resized()
{
    // The top-right corner, beside where the title goes.
    closeButton->setBounds (KWLayout::proportional (getLocalBounds(), 0.84f, 0.02f, 0.1f, 0.06f));
}
