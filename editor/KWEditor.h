#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KWProcessor;

/** The processor's editor. Built by KWProcessor::createEditor on every call; the caller owns it
    and deletes it before the processor. Message thread only.
*/
class KWEditor : public juce::AudioProcessorEditor
{
public:
    explicit KWEditor (KWProcessor& processorToEdit);
    ~KWEditor() override;

    void paint (juce::Graphics& g) override;

private:
    KWProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWEditor)
};
