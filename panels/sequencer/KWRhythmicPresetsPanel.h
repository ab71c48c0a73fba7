#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"

class KWManager;

/** The overlay that chooses the rhythm of the generated pattern (overlay kind 7).

    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. Message thread only.
*/
class KWRhythmicPresetsPanel : public juce::Component,
                               public KWListener
{
public:
    explicit KWRhythmicPresetsPanel (KWManager& managerToUse);
    ~KWRhythmicPresetsPanel() override;

private:
    KWManager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWRhythmicPresetsPanel)
};
