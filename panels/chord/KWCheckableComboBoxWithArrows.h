#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "uikit/widgets/KWCheckableComboBox.h"

/** The chord editor's scale and chord-type selector: a checkable box with triggers whose ends
    carry a previous and a next arrow. An arrow steps to the nearest enabled item below or above the
    selected one, wrapping at either end, and tells the listeners as a popup choice does. The box is
    the look-and-feel of its two arrows. Message thread only.
*/
class KWCheckableComboBoxWithArrows : public KWCheckableComboBox,
                                      public juce::Button::Listener,
                                      public juce::LookAndFeel_V4
{
public:
    KWCheckableComboBoxWithArrows();
    ~KWCheckableComboBoxWithArrows() override;

    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

private:
    /** Selects the nearest enabled item in the direction (-1 or +1), wrapping; true when any. */
    bool step (int direction);

    juce::TextButton previousButton;
    juce::TextButton nextButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWCheckableComboBoxWithArrows)
};
