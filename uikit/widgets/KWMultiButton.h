#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "uikit/lookandfeel/KWHeaderButtonLAF.h"

#include <array>
#include <set>

/** A segmented selector: N text buttons side by side on one pill-shaped strip, exactly one of them
    selected. The widget draws the strip and the selected segment's highlight and is the
    look-and-feel of its own buttons. Made for N = 2 (outlined style) and N = 3 (plain style).

    A click (on mouse-down) selects the clicked segment, or with cycleOnClick the next one after
    the selected, and tells every listener, also when the selection did not change.
    setSelectedIndex never notifies. Message thread only.
*/
template <int N>
class KWMultiButton : public juce::Component,
                      public juce::Button::Listener,
                      public KWHeaderButtonLAF
{
public:
    /** Told of every click. Not owned: a listener must outlive the widget. */
    class Listener
    {
    public:
        virtual void multiButtonChanged (KWMultiButton<N>* source, int selectedIndex) = 0;

    protected:
        ~Listener() = default;
    };

    /** labels: the N button texts, left to right (UTF-8). Button 0 starts selected. */
    explicit KWMultiButton (const std::array<const char*, (size_t) N>& labels);
    ~KWMultiButton() override;

    /** Adds a listener once; a second add of the same pointer changes nothing. */
    void addListener (Listener* listener);

    /** Selects index 0..N-1 without telling anyone; other values select nothing. */
    void setSelectedIndex (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }

    /** Width of every button in percent of the widget width (from the next layout). */
    void setButtonWidthPercent (int percent);
    void setBackgroundColour (juce::Colour colour);
    /** Button text height in percent of the widget height. */
    void setFontHeightPercent (float percent);
    /** A click selects the next button instead of the clicked one. */
    void setCycleOnClick (bool shouldCycle);

    juce::TextButton& getButton (int index) { return buttons[(size_t) index]; }
    bool isOutlined() const noexcept { return outlined; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

private:
    std::array<juce::TextButton, (size_t) N> buttons;
    std::set<Listener*> listeners;
    int selectedIndex = 0;
    int buttonWidthPercent = 25;
    bool cycleOnClick = false;
    juce::Colour backgroundColour { 0xff272549 };
    float fontHeightPercent = 42.0f;
    bool outlined = (N == 2);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWMultiButton)
};

extern template class KWMultiButton<2>;
extern template class KWMultiButton<3>;
