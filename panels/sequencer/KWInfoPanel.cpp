/*
 * Each resize stretches the one child button over the whole panel, so no click falls beside it.
 */
#include "panels/sequencer/KWInfoPanel.h"

KWInfoPanel::TransparentButton::TransparentButton()
    : juce::Button ({})
{
}

KWInfoPanel::KWInfoPanel()
    : closeArea (std::make_unique<TransparentButton>())
{
    addAndMakeVisible (*closeArea);
}

KWInfoPanel::~KWInfoPanel() = default;

void KWInfoPanel::resized()
{
    closeArea->setBounds (getLocalBounds());
}
