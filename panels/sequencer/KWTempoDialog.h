#pragma once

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

    void resized() override;

    /** The tempo field. */
    juce::TextEditor& getTempoEditor() noexcept { return tempoEditor; }

    /** Called with the typed number when it is confirmed; installed by the owner. */
    std::function<void (double)> onTempoSet;

private:
    juce::TextEditor tempoEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWTempoDialog)
};
