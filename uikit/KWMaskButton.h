#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An invisible click catcher: a nameless button that draws nothing and never takes the keyboard
    focus. Its clicks reach its listener. Message thread only.
*/
class KWMaskButton : public juce::Button
{
public:
    KWMaskButton();
    ~KWMaskButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWMaskButton)
};
