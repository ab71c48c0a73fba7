#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The about box (overlay kind 3). A transparent button covers it whole: a click anywhere on the
    box closes it through the main view, which listens to that button. Message thread only.
*/
class KWInfoPanel : public juce::Component
{
public:
    /** A button with empty text whose drawing does nothing. */
    class TransparentButton : public juce::Button
    {
    public:
        TransparentButton();
        void paintButton (juce::Graphics&, bool, bool) override {}
    };

    KWInfoPanel();
    ~KWInfoPanel() override;

    void resized() override;

    /** The full-size click catcher. */
    juce::Button& getCloseArea() noexcept { return *closeArea; }

private:
    std::unique_ptr<TransparentButton> closeArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWInfoPanel)
};
