#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A glowing ring turning slowly around a dark disc, behind the chord name while the sequencer
    is off. Turns only while it and its parents are enabled. Message thread only.
*/
class ChordCircleWithMotion : public juce::Component,
                              private juce::Timer
{
public:
    ChordCircleWithMotion();
    ~ChordCircleWithMotion() override;

    /** Paints since the animation last started; each paint turns the ring by 0.04 radians. */
    int getFrameCounter() const noexcept { return frameCounter; }
    bool isAnimating() const noexcept { return isTimerRunning(); }

    void enablementChanged() override;
    void paint (juce::Graphics& g) override;

    /** Milliseconds between frames. */
    static constexpr int framePeriod = 66;

private:
    void timerCallback() override;

    int frameCounter = 0;
    int discPercent = 82;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordCircleWithMotion)
};
