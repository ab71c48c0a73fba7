#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"

class KWManager;

/** The strip along the bottom of the main view: the chord name, the on-screen keyboard, the
    preset row and the drag or play buttons.

    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. Message thread only.
*/
class KWKeyboardPanel : public juce::Component,
                        public KWListener
{
public:
    explicit KWKeyboardPanel (KWManager& managerToUse);
    ~KWKeyboardPanel() override;

    /** The label "chordName" with the name of the sounding chord; the main view shows and hides
        it with the pads and the sequencer.
    */
    juce::Label& getChordNameLabel() noexcept { return chordName; }

private:
    KWManager& manager;
    juce::Label chordName { "chordName", "CMaj7" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWKeyboardPanel)
};
