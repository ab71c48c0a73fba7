/*
 * Turns presses and drags on a strip into a pair of values and reports them to listeners. A press
 * in mouseDown decides once what is held, through the hit tests built on positionOf. Each
 * mouseDrag then converts the pointer with valueAt, applies the gap and scale limits, and repaints
 * and notifies if a value moved. mouseUp lets go of the hold. setRange writes the same two values
 * from outside and notifies nobody, so an owner can echo a change back without starting a loop.
 */
#include "panels/chord/KWChordEditorRangeSlider.h"

#include "uikit/KWColours.h"

#include <cmath>

KWChordEditorRangeSlider::KWChordEditorRangeSlider() = default;

KWChordEditorRangeSlider::~KWChordEditorRangeSlider() = default;

// Neither order, gap nor scale is checked here: a pair such as 50 and 52 is kept and drawn as
// given until a thumb drag pulls it into the limits.
void KWChordEditorRangeSlider::setRange (int newMin, int newMax)
{
    minValue = newMin;
    maxValue = newMax;
    repaint();
}

void KWChordEditorRangeSlider::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

template <typename Call>
void KWChordEditorRangeSlider::callListeners (Call&& call)
{
    for (int i = listeners.size(); --i >= 0;)
        call (*listeners.getUnchecked (i));
}

float KWChordEditorRangeSlider::positionOf (int v) const noexcept
{
    const auto W = (float) getWidth();
    const auto h = (float) getHeight();
    // The centre travels from h/2 to W - h/2, so a thumb at either end stays inside the component.
    // With W = 276 and h = 20, value 0 sits at x = 10, 64 at 138 and 128 at 266.
    return h / 2.0f + (float) v * (W - h) / (float) scaleEnd;
}

int KWChordEditorRangeSlider::valueAt (int x) const noexcept
{
    const auto W = getWidth();

    // Avoids dividing by zero before the component has a size.
    if (W <= 0)
        return 0;

    return juce::roundToInt ((double) x * scaleEnd / (double) W);
}

bool KWChordEditorRangeSlider::isNearMin (int x) const noexcept
{
    const auto toMin = std::abs (positionOf (minValue) - (float) x);
    const auto toMax = std::abs (positionOf (maxValue) - (float) x);
    // The reach is the full height on either side of the centre, wider than the drawn disc of
    // radius 0.3 h. The strict comparison means a pointer equally far from both thumbs grabs
    // neither; between them it then moves the whole range.
    return toMin <= (float) getHeight() && toMin < toMax;
}

bool KWChordEditorRangeSlider::isNearMax (int x) const noexcept
{
    const auto toMin = std::abs (positionOf (minValue) - (float) x);
    const auto toMax = std::abs (positionOf (maxValue) - (float) x);
    return toMax <= (float) getHeight() && toMax < toMin;
}

bool KWChordEditorRangeSlider::isBetween (int x) const noexcept
{
    return positionOf (minValue) < (float) x && (float) x < positionOf (maxValue);
}

void KWChordEditorRangeSlider::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (juce::Colour (0xff272549));
    g.fillRoundedRectangle (juce::Rectangle<float> (0.0046f * W, 0.1f * h, 0.9908f * W, 0.8f * h), 0.4f * h);

    const auto d = 0.6f * h;
    g.setColour (KWColours::accent);

    for (const auto v : { minValue, maxValue })
        g.fillEllipse (positionOf (v) - d / 2.0f, h / 2.0f - d / 2.0f, d, d);
}

void KWChordEditorRangeSlider::mouseMove (const juce::MouseEvent& e)
{
    const auto x = e.getPosition().x;

    if (isNearMin (x))
        setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);
    else if (isNearMax (x))
        setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void KWChordEditorRangeSlider::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void KWChordEditorRangeSlider::mouseDown (const juce::MouseEvent& e)
{
    const auto x = e.getPosition().x;

    // At most one of the three flags is set, tested in this order, and it holds until mouseUp even
    // if the pointer leaves the thumb.
    draggingMin = isNearMin (x);
    draggingMax = ! draggingMin && isNearMax (x);
    draggingBoth = ! draggingMin && ! draggingMax && isBetween (x);
    lastDragValue = valueAt (x);
    dragStarted = false;
}

void KWChordEditorRangeSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragStarted)
    {
        // Listeners hear the start before the values change, so they can still read the old range.
        dragStarted = true;
        callListeners ([this] (Listener& l)
                       { l.rangeSliderDragStarted (this); });
    }

    const auto v = valueAt (e.getPosition().x);
    const auto oldMin = minValue;
    const auto oldMax = maxValue;

    if (draggingMin)
    {
        // The dragged thumb wins and pushes the other one: from 10 and 110, v = 108 gives 108 and
        // 114, and v = 125 stops at 122 and 128.
        minValue = juce::jlimit (0, scaleEnd - minimumGap, v);
        maxValue = maxValue < minValue + minimumGap ? minValue + minimumGap : juce::jmin (maxValue, scaleEnd);
    }
    else if (draggingMax)
    {
        // The mirror case: with 50 and 110, v = 40 gives 34 and 40. Since the right value is at
        // least 6, the left one cannot be pushed below 0.
        maxValue = juce::jlimit (minimumGap, scaleEnd, v);
        minValue = minValue < 0 ? 0 : juce::jmin (minValue, maxValue - minimumGap);
    }
    else if (draggingBoth)
    {
        const auto d = v - lastDragValue;

        // At either end the range stops with its width kept: 30 and 100 moved by 40 become 58 and
        // 128. In both end cases the width must be computed before the value it depends on is
        // overwritten.
        if (maxValue + d > scaleEnd)
        {
            minValue = scaleEnd - (maxValue - minValue);
            maxValue = scaleEnd;
        }
        else if (minValue + d <= 0)
        {
            maxValue = maxValue - minValue;
            minValue = 0;
        }
        else
        {
            minValue += d;
            maxValue += d;
        }

        // Updated even while the range is stopped at an end, so turning the pointer back moves it
        // at once instead of first making up the overshoot.
        lastDragValue = v;
    }

    if (minValue != oldMin || maxValue != oldMax)
    {
        repaint();
        callListeners ([this] (Listener& l)
                       { l.rangeSliderValuesChanged (this); });
    }
}

void KWChordEditorRangeSlider::mouseUp (const juce::MouseEvent&)
{
    draggingMin = false;
    draggingMax = false;
    draggingBoth = false;
}

void KWChordEditorRangeSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isBetween (e.getPosition().x))
        callListeners ([this] (Listener& l)
                       { l.rangeSliderDoubleClicked (this); });
}
