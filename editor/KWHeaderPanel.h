#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"

class KWManager;

/** The bar across the top of the main view: logo, reset, tempo, undo, panic and the toggles that open the presets and settings overlays and collapse the editor.

    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. Message thread only.
*/
class KWHeaderPanel : public juce::Component,
                      public KWListener
{
public:
    explicit KWHeaderPanel (KWManager& managerToUse);
    ~KWHeaderPanel() override;

    /** Fills the whole bar with KWColours::panelBackground; parked overlays lie behind it. */
    void paint (juce::Graphics& g) override;

private:
    KWManager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWHeaderPanel)
};
