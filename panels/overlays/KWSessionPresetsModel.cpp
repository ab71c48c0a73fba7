/*
 * Connects the session rows to the presets manager: list() copies the stored presets, and the load
 * and delete calls pass on a row number the base class has checked.
 */
#include "panels/overlays/KWSessionPresetsModel.h"

#include "processor/KWManager.h"

KWSessionPresetsModel::KWSessionPresetsModel (KWManager& owner)
    : KWSessionRowsModel (owner)
{
}

std::vector<KWSessionPreset> KWSessionPresetsModel::list() const
{
    return presets->sessionPresets.getValue();
}

void KWSessionPresetsModel::loadPreset (int index)
{
    presets->loadSessionPreset (index);
}

void KWSessionPresetsModel::deletePreset (int index)
{
    presets->deleteSessionPreset (index);
}
