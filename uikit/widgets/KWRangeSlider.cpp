/*
 * Turns mouse gestures into either a thumb drag, left to juce::Slider, or a drag of the whole
 * range, computed here. The press decides which by setting one of two flags, the drag events act
 * on that flag and the release clears both. Listeners hear of a start only at the first drag event
 * that gets through, so a plain click announces nothing.
 */
#include "uikit/widgets/KWRangeSlider.h"

KWRangeSlider::KWRangeSlider()
    : juce::Slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox)
{
}

KWRangeSlider::~KWRangeSlider() = default;

void KWRangeSlider::addListener (RangeSliderListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

template <typename Call>
void KWRangeSlider::callListeners (Call&& call)
{
    // The size is read once, so a listener added during a call is first told at the next one.
    for (int i = listeners.size(); --i >= 0;)
        call (*listeners.getUnchecked (i));
}

// Clamps positions beyond the edges to the track's ends and treats zero width as 1 to avoid
// dividing by it. The result is cut to a whole number: on a linear 0..127 track 200 wide, x = 50
// gives 31.75, so 31.
int KWRangeSlider::valueAtX (float x)
{
    const auto width = (float) juce::jmax (1, getWidth());
    return (int) proportionOfLengthToValue (juce::jlimit (0.0, 1.0, (double) (x / width)));
}

// Measures in pixels, not values. At 200 x 20 on a linear 0..100 track, a thumb at 40 sits at x =
// 80 and catches presses between 60 and 100, both ends excluded.
bool KWRangeSlider::nearThumb (float x)
{
    const auto width = (double) getWidth();
    const auto catchDistance = (double) getHeight();
    const auto thumbX = [&] (double v)
    { return width * valueToProportionOfLength (v); };

    return std::abs (thumbX (getMinValue()) - (double) x) < catchDistance
           || std::abs (thumbX (getMaxValue()) - (double) x) < catchDistance;
}

void KWRangeSlider::mouseMove (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    setMouseCursor (nearThumb (e.position.x) ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    juce::Slider::mouseMove (e);
}

void KWRangeSlider::mouseExit (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    juce::Slider::mouseExit (e);
}

void KWRangeSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (nearThumb (e.position.x))
    {
        thumbDragActive = true;
        dragStartSent = false;
        juce::Slider::mouseDown (e);
        return;
    }

    const auto v = valueAtX (e.position.x);

    // Away from both thumbs and outside the range the base slider never sees the press, so no
    // thumb jumps to it.
    if (getMinValue() <= v && v <= getMaxValue())
    {
        rangeDragActive = true;
        dragStartSent = false;
        dragAnchor = v;
    }
}

void KWRangeSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (thumbDragActive)
    {
        // Sent before the base slider handles the drag, so listeners can still read the old
        // values.
        if (! dragStartSent)
        {
            dragStartSent = true;
            callListeners ([this] (RangeSliderListener& l)
                           { l.rangeSliderDragStarted (this); });
        }

        juce::Slider::mouseDrag (e);
        callListeners ([this] (RangeSliderListener& l)
                       { l.rangeSliderValuesChanged (this); });
        return;
    }

    if (! rangeDragActive)
        return;

    const auto trackStart = (int) getMinimum();
    const auto trackEnd = (int) getMaximum();
    const auto minValue = (int) getMinValue();
    const auto maxValue = (int) getMaxValue();

    // The range already covers the whole track: nothing can move.
    if (minValue <= trackStart && maxValue >= trackEnd)
        return;

    const auto v = valueAtX (e.position.x);
    // The movement since the last drag event, not since the press, because dragAnchor follows the
    // pointer.
    const auto delta = v - dragAnchor;
    const auto span = maxValue - minValue;
    auto newMin = minValue + delta;
    auto newMax = maxValue + delta;

    // Both clamps move the two ends together to keep the span. On a 0..127 track, 100..120 moved
    // by 10 would be 110..130 and becomes 107..127; 5..25 moved by -8 becomes 0..20.
    if (newMin < trackStart)
    {
        newMin = trackStart;
        newMax = trackStart + span;
    }

    if (newMax >= trackEnd)
    {
        newMax = trackEnd;
        newMin = trackEnd - span;
    }

    if (! dragStartSent)
    {
        dragStartSent = true;
        callListeners ([this] (RangeSliderListener& l)
                       { l.rangeSliderDragStarted (this); });
    }

    // Sets both ends in one step, without notifying the base slider's own listeners; range
    // listeners are told below.
    setMinAndMaxValues ((double) newMin, (double) newMax, juce::dontSendNotification);
    dragAnchor = v;
    callListeners ([this] (RangeSliderListener& l)
                   { l.rangeSliderValuesChanged (this); });
}

void KWRangeSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // The base slider gets the release only if it also got the press.
    if (thumbDragActive)
        juce::Slider::mouseUp (e);

    thumbDragActive = false;
    rangeDragActive = false;
}

// The base handler is not called, so a double-click return value set on juce::Slider has no effect
// here.
void KWRangeSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    callListeners ([this] (RangeSliderListener& l)
                   { l.rangeSliderDoubleClicked (this); });
}
