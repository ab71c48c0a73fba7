#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"

class KWManager;

/** The sixteen pads that play and store chords; shown in place of the sequencer panel while "padsVisible" is on.

    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. Message thread only.
*/
class KWPadsPanel : public juce::Component,
                    public KWListener
{
public:
    explicit KWPadsPanel (KWManager& managerToUse);
    ~KWPadsPanel() override;

private:
    KWManager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPadsPanel)
};
