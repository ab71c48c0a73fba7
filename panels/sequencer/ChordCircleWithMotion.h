#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KWVBlankClock;

/** A glowing ring turning slowly around a dark disc, behind the chord name while the sequencer
    is off. Turns only while it and its parents are enabled. Message thread only.

    On a window its frames ride on the window's vertical blank, due every 66 ms; on no window
    (or before it has one) a timer of its own paces them.

    A frame repaints only the band where the turning ring shows: between the disc's edge and the
    ring's outer edge. The picture is kept whole in an image: per size, the background with the
    shadow, disc and rim laid over it; per paint, only the band's pixels are drawn again, the ring
    turned and laid under the cover pixel by pixel, the way the graphics context would draw the
    layers (bilinear sampling, the same blending) at a small part of its cost.
*/
class ChordCircleWithMotion : public juce::Component,
                              private juce::Timer
{
public:
    ChordCircleWithMotion();
    ~ChordCircleWithMotion() override;

    /** Paints since the animation last started; each paint turns the ring by 0.04 radians. */
    int getFrameCounter() const noexcept { return frameCounter; }
    bool isAnimating() const noexcept { return animating; }
    /** True while the frames ride on the window's vertical blank rather than a timer. */
    bool isOnVBlank() const noexcept;
    /** True while the component's own frame timer runs. */
    bool isFrameTimerRunning() const noexcept { return isTimerRunning(); }

    /** When frames fall due on callbacks that come at their own pace: each due time follows the
        previous due time by the period, so late callbacks keep the mean period exact; one that
        comes more than a period late starts the count afresh rather than catching up in a burst.
    */
    class FrameSchedule
    {
    public:
        /** The first frame falls due a period after now (milliseconds). */
        void start (double now) noexcept { due = now + (double) framePeriod; }

        /** True if a frame is due at now, and then schedules the next one. */
        bool takeDue (double now) noexcept
        {
            if (now < due)
                return false;

            due += (double) framePeriod;

            if (due <= now)
                due = now + (double) framePeriod;

            return true;
        }

        double getDue() const noexcept { return due; }

    private:
        double due = 0.0;
    };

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
    /** One row's run of band pixels in the picture: [x0, x1) on row y. */
    struct Span
    {
        int y, x0, x1;
    };

    void timerCallback() override;
    void startFrames();
    void updateFramePacing();
    void vBlank();
    void repaintFrame();
    void updateFrameRegion();
    /** The picture cut into the frame's rectangles and the rest, as images sharing its pixels. */
    void updatePieces();
    /** The picture's fixed layers and the band's pixel runs for the current size and pixel scale. */
    void prepare (float pixelScale);
    /** Draws the band's pixels inside the clip (picture pixels) with the ring at the angle. */
    void drawBand (float angle, juce::Rectangle<int> clip);

    int frameCounter = 0;
    bool animating = false;
    FrameSchedule schedule;
    std::unique_ptr<KWVBlankClock> clock;
    int discPercent = 82;
    int frameBottom = -1;
    juce::RectangleList<int> frameRegion;
    /** The band's radii (component units) with a margin on both sides. */
    float bandInner = 0.0f, bandOuter = 0.0f;

    /** Background, cover and the ring of the last paint, in picture pixels. */
    juce::Image picture;
    /** Shadow, disc and rim, premultiplied, in picture pixels. */
    juce::Image cover;
    /** The ring drawing's own image and where it lies in the component, unturned. */
    juce::Image ringSource;
    juce::AffineTransform ringPlacement;
    std::vector<Span> spans;

    struct Piece
    {
        juce::Rectangle<int> area;
        juce::Image image;
    };

    std::vector<Piece> pieces;
    float pictureScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordCircleWithMotion)
};
