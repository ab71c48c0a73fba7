#pragma once

#include "uikit/lookandfeel/KWHeaderButtonLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The small overlay (kind 5) in which the standalone program's user types a tempo. It holds no
    model reference: the owner fills the field when it opens and receives the typed number through
    onTempoSet. Message thread only.
*/
class KWTempoDialog : public juce::Component
{
public:
    KWTempoDialog();
    ~KWTempoDialog() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The tempo field. */
    juce::TextEditor& getTempoEditor() noexcept { return tempoEditor; }

    /** The confirming "Set" button. */
    juce::TextButton& getSetButton() noexcept { return setButton; }

    /** The leading number of the text ("120.5.3" gives 120.5, an empty text 0). */
    static double parseTempo (const juce::String& text);

    /** Called with the typed number when it is confirmed; installed by the owner. Only a tempo
        the transport accepts (20 to 999) is handed on: anything else leaves the field as typed.
    */
    std::function<void (double)> onTempoSet;

private:
    void onSetClicked();
    void onReturnKey();

    KWHeaderButtonLAF buttonLook { 0 };
    juce::TextEditor tempoEditor;
    juce::TextButton setButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWTempoDialog)
};
