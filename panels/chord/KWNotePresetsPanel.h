#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"

class KWManager;

/** The overlay that chooses the keys the sequencer deals to its chords (overlay kind 6).

    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. Message thread only.
*/
class KWNotePresetsPanel : public juce::Component,
                           public KWListener
{
public:
    explicit KWNotePresetsPanel (KWManager& managerToUse);
    ~KWNotePresetsPanel() override;

private:
    KWManager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWNotePresetsPanel)
};
