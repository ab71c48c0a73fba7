#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"

class KWManager;

/** The overlay with the session, sequence and pads preset lists (overlay kind 2).

    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. Message thread only.
*/
class KWPresetsPanel : public juce::Component,
                       public KWListener
{
public:
    explicit KWPresetsPanel (KWManager& managerToUse);
    ~KWPresetsPanel() override;

private:
    KWManager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsPanel)
};
