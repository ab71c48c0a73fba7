#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"

class KWManager;

/** The band in which the user chooses the chord: root, scale and chord type with their allowed
    sets, the octave shift, the dice, the search button and the three voice editors.

    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. Message thread only.
*/
class KWChordEditorPanel : public juce::Component,
                           public KWListener
{
public:
    explicit KWChordEditorPanel (KWManager& managerToUse);
    ~KWChordEditorPanel() override;

    /** Where the inversions editor lies in this panel, at (0.0127, 0.3253, 0.3218, 0.63) of its
        size; the main view draws the tab behind it.
    */
    juce::Rectangle<int> getInversionsEditorBounds() const;

private:
    KWManager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWChordEditorPanel)
};
