#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A horizontal two-thumb slider whose minimum and maximum move thumb by thumb or together: a
    press within the slider's height of a thumb drags that thumb, a press between the thumbs drags
    the whole range with its width kept. A press outside the range and away from both thumbs does
    nothing. While the slider or its parent is disabled it ignores the mouse.

    Value range, interval, values and look-and-feel are the owner's, set through juce::Slider.
    Message thread only.
*/
class KWRangeSlider : public juce::Slider
{
public:
    /** Receives the slider's gestures. Called from the most recently added listener to the first. */
    class RangeSliderListener
    {
    public:
        /** Once per gesture, before its first change (where the owner records an undo step). */
        virtual void rangeSliderDragStarted (KWRangeSlider*) = 0;
        /** After every drag event of a gesture; applied without a new undo step. */
        virtual void rangeSliderValuesChanged (KWRangeSlider*) = 0;
        /** A double click anywhere on the slider: the owner's reset gesture. */
        virtual void rangeSliderDoubleClicked (KWRangeSlider*) = 0;

    protected:
        ~RangeSliderListener() = default;
    };

    KWRangeSlider();
    ~KWRangeSlider() override;

    /** Ignores listeners already added. The slider does not own them; they must outlive it. */
    void addListener (RangeSliderListener* listener);
    using juce::Slider::addListener;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    int valueAtX (float x);
    bool nearThumb (float x);
    template <typename Call>
    void callListeners (Call&& call);

    bool rangeDragActive = false;
    bool thumbDragActive = false;
    bool dragStartSent = false;
    int dragAnchor = 0;
    juce::Array<RangeSliderListener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWRangeSlider)
};
