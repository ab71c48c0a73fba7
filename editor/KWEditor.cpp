#include "editor/KWEditor.h"

#include "editor/KWColours.h"
#include "processor/KWProcessor.h"

KWEditor::KWEditor (KWProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit), processorRef (processorToEdit)
{
    setSize (1024, 768);
}

KWEditor::~KWEditor() = default;

void KWEditor::paint (juce::Graphics& g)
{
    g.fillAll (KWColours::background);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (32.0f, juce::Font::bold));
    g.drawFittedText (processorRef.getName(), getLocalBounds(), juce::Justification::centred, 1);
}
