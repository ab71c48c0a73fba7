#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"

class KWManager;

/** The step sequencer: its switches, sizes, rhythm, note selection and the step grid.

    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. Message thread only.
*/
class KWSequencerPanel : public juce::Component,
                         public KWListener
{
public:
    explicit KWSequencerPanel (KWManager& managerToUse);
    ~KWSequencerPanel() override;

private:
    KWManager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSequencerPanel)
};
