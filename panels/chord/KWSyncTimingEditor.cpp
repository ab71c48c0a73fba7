/*
 * Sets up the shared voice group editor with the sync-timing family.
 */
#include "panels/chord/KWSyncTimingEditor.h"

KWSyncTimingEditor::KWSyncTimingEditor (KWDiceModel& diceModel)
    : KWVoiceGroupEditor (diceModel, syncTimingFamily())
{
}

KWSyncTimingEditor::~KWSyncTimingEditor() = default;
