/*
 * Sets up the shared voice group editor with the velocity family.
 */
#include "panels/chord/KWVelocityEditor.h"

KWVelocityEditor::KWVelocityEditor (KWDiceModel& diceModel)
    : KWVoiceGroupEditor (diceModel, velocityFamily())
{
}

KWVelocityEditor::~KWVelocityEditor() = default;
