#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "panels/sequencer/ChordCircleWithMotion.h"
#include "panels/sequencer/ChordNameVisualizer.h"

class KWManager;

/** The cover of the sequencer panel while the sequencer is off: dark over everything but the
    title and switch corners, with the turning ring and the played chord's name in its middle.
    It takes every mouse click over its area. Message thread only.
*/
class KWSequencerMask : public juce::Component
{
public:
    explicit KWSequencerMask (KWManager& managerToUse);
    ~KWSequencerMask() override;

    ChordCircleWithMotion& getCircle() noexcept { return *circle; }
    ChordNameVisualizer& getNameDisplay() noexcept { return *nameDisplay; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    std::unique_ptr<ChordCircleWithMotion> circle;
    std::unique_ptr<ChordNameVisualizer> nameDisplay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSequencerMask)
};
