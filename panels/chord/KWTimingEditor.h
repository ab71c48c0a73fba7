#pragma once

#include "panels/chord/KWVoiceGroupEditor.h"

/** The five voice start offsets of chord mode "TIME" and the dice's timing range; shown by the chord-mode tab.
    Message thread only.
*/
class KWTimingEditor : public KWVoiceGroupEditor
{
public:
    /** Binds to the dice model's adapter at once; the dice model must outlive the editor. */
    explicit KWTimingEditor (KWDiceModel& diceModel);
    ~KWTimingEditor() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWTimingEditor)
};
