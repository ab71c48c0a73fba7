#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "core/KWListener.h"

class KWDiceModel;
class KWArpEditor;
class KWTimingEditor;
class KWSyncTimingEditor;
class KWArpTimeButton;

/** The chord-mode tab of the chord editor: the buttons "ARP", "TIME" and "SYNC" over the editor of
    the edited chord's mode (the arpeggiator, the timing or the sync-timing editor). "SYNC" is a
    refinement of "TIME": both are lit in sync mode, and a second click on "SYNC" returns to plain
    "TIME". Unless a sequence step is edited, a mode click also gives every chord of the generated
    sequence the new mode. Message thread only.
*/
class KWArpTimeEditor : public juce::Component,
                        public KWListener,
                        public juce::Button::Listener
{
public:
    /** Binds to the dice model's adapter at once; the dice model must outlive the editor. */
    explicit KWArpTimeEditor (KWDiceModel& diceModel);
    ~KWArpTimeEditor() override;

    /** Lights the buttons and shows the editor of the mode (0 "ARP", 1 "TIME", 2 "SYNC"). */
    void showChordMode (int mode);

    juce::TextButton& getArpButton() noexcept;
    juce::TextButton& getTimeButton() noexcept;
    juce::TextButton& getSyncButton() noexcept;
    KWArpEditor& getArpEditor() noexcept { return *arpEditor; }
    KWTimingEditor& getTimingEditor() noexcept { return *timingEditor; }
    KWSyncTimingEditor& getSyncTimingEditor() noexcept { return *syncTimingEditor; }

    void resized() override;
    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;

private:
    void connectModel();
    void onChordModeChanged (int mode);

    KWDiceModel& dice;
    std::unique_ptr<KWArpTimeButton> arpButton;
    std::unique_ptr<KWArpTimeButton> timeButton;
    std::unique_ptr<KWArpTimeButton> syncButton;
    std::unique_ptr<KWArpEditor> arpEditor;
    std::unique_ptr<KWTimingEditor> timingEditor;
    std::unique_ptr<KWSyncTimingEditor> syncTimingEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWArpTimeEditor)
};
