/*
 * Shows a single text field that scales with the dialog: at 300 by 200 it sits at (60, 30), sized
 * 180 by 60.
 */
#include "panels/sequencer/KWTempoDialog.h"

KWTempoDialog::KWTempoDialog()
{
    addAndMakeVisible (tempoEditor);
}

KWTempoDialog::~KWTempoDialog() = default;

void KWTempoDialog::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    tempoEditor.setBounds (juce::roundToInt (0.2f * W), juce::roundToInt (0.15f * H), juce::roundToInt (0.6f * W), juce::roundToInt (0.3f * H));
}
