#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small two-thumb slider of a voice editor's dice range: two values on a 0..128 scale, the
    left one within 0..122 and the right one within 6..128, kept at least 6 apart by a drag. A
    press near a thumb moves that thumb, a press between the thumbs moves the whole range, a
    double click between them asks the owner for its default range.

    The slider never touches the model: it reports through its listeners, and its owner shows the
    model's range with setRange. Message thread only.
*/
class KWChordEditorRangeSlider : public juce::Component
{
public:
    /** Receives the user's gestures; called from the most recently added listener to the first. */
    class Listener
    {
    public:
        /** The first drag event of a press (whatever it grabbed). */
        virtual void rangeSliderDragStarted (KWChordEditorRangeSlider*) = 0;
        /** A drag moved either value (read them with getMinValue and getMaxValue). */
        virtual void rangeSliderValuesChanged (KWChordEditorRangeSlider*) = 0;
        /** A double click strictly between the thumbs. */
        virtual void rangeSliderDoubleClicked (KWChordEditorRangeSlider*) = 0;

    protected:
        ~Listener() = default;
    };

    /** The narrowest range a drag leaves. */
    static constexpr int minimumGap = 6;
    static constexpr int scaleEnd = 128;

    KWChordEditorRangeSlider();
    ~KWChordEditorRangeSlider() override;

    /** Stores both values as given and repaints; no listener hears it. */
    void setRange (int newMin, int newMax);

    int getMinValue() const noexcept { return minValue; }
    int getMaxValue() const noexcept { return maxValue; }

    /** Appends the listener unless it is there already; null is ignored. Not owned: listeners
        must outlive the slider's use.
    */
    void addListener (Listener* listener);

    /** Centre x of a thumb showing value v. */
    float positionOf (int v) const noexcept;
    /** The value under a pointer x: a plain proportion of the whole width. */
    int valueAt (int x) const noexcept;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    bool isNearMin (int x) const noexcept;
    bool isNearMax (int x) const noexcept;
    bool isBetween (int x) const noexcept;

    template <typename Call>
    void callListeners (Call&& call);

    int minValue = 10;
    int maxValue = 110;
    bool draggingMin = false;
    bool draggingMax = false;
    bool draggingBoth = false;
    bool dragStarted = false;
    int lastDragValue = 0;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWChordEditorRangeSlider)
};
