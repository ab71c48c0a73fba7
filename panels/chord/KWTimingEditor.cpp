/*
 * Sets up the shared voice group editor with the timing family.
 */
#include "panels/chord/KWTimingEditor.h"

KWTimingEditor::KWTimingEditor (KWDiceModel& diceModel)
    : KWVoiceGroupEditor (diceModel, timingFamily())
{
}

KWTimingEditor::~KWTimingEditor() = default;
