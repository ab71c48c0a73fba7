#pragma once

#include "panels/chord/KWVoiceGroupEditor.h"

/** The five tempo-synced voice delays of chord mode "SYNC" (a note length per voice, or none) and the dice's sync-timing range, with each voice's note length named beside its slider; shown by the chord-mode tab.
    Message thread only.
*/
class KWSyncTimingEditor : public KWVoiceGroupEditor
{
public:
    /** Binds to the dice model's adapter at once; the dice model must outlive the editor. */
    explicit KWSyncTimingEditor (KWDiceModel& diceModel);
    ~KWSyncTimingEditor() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSyncTimingEditor)
};
