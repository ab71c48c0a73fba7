#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A glowing ring turning slowly around a dark disc, behind the chord name while the sequencer
    is off. Turns only while it and its parents are enabled. Message thread only.

    A frame repaints only the band where the turning ring shows: between the disc's edge and the
    ring's outer edge. The shadow, disc and rim above the ring are drawn once per size into an
    image that every paint lays over the ring.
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

    /** What one frame repaints: horizontal strips of the visible ring band, inside the component
        and above the frame bottom.
    */
    const juce::RectangleList<int>& getFrameRegion() const noexcept { return frameRegion; }

    /** Frames repaint only the rows above y (own coordinates): the editor's keyboard strip lies
        over the rows below, and repainting there would repaint the keyboard too. A negative y
        (the default) stands for 97 % of the height. Full paints still draw every row.
    */
    void setFrameBottom (int y);

    void enablementChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** Milliseconds between frames. */
    static constexpr int framePeriod = 66;

    /** The ring drawing's outermost visible (non-transparent) pixel from its centre, as a share of
        the drawing's side (measured on the asset's image: 232.35 of 467 pixels).
    */
    static constexpr float ringOuterRadius = 0.4976f;

private:
    void timerCallback() override;
    void updateFrameRegion();
    /** Shadow, disc and rim for the current size at the given pixel scale, on transparent. */
    void renderCover (float pixelScale);

    int frameCounter = 0;
    int discPercent = 82;
    int frameBottom = -1;
    juce::RectangleList<int> frameRegion;
    /** The ring between the disc's edge and its own outer edge (with a margin on both sides). */
    juce::Path ringBand;
    juce::Image cover;
    float coverScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordCircleWithMotion)
};
