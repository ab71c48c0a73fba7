#pragma once

#include "panels/chord/KWVoiceGroupEditor.h"

/** The five voice velocities of the edited chord and the dice's velocity range; the chord editor shows it.
    Message thread only.
*/
class KWVelocityEditor : public KWVoiceGroupEditor
{
public:
    /** Binds to the dice model's adapter at once; the dice model must outlive the editor. */
    explicit KWVelocityEditor (KWDiceModel& diceModel);
    ~KWVelocityEditor() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWVelocityEditor)
};
