/*
 * Supplies the presets overlay's pads rows by passing the base row model's list, load and delete
 * hooks on to the presets manager.
 */
#include "panels/overlays/KWPadsPresetsModel.h"

#include "processor/KWManager.h"

KWPadsPresetsModel::KWPadsPresetsModel (KWManager& owner)
    : KWSessionRowsModel (owner)
{
}

std::vector<KWPadsPreset> KWPadsPresetsModel::list() const
{
    return presets->padsPresets.getValue();
}

void KWPadsPresetsModel::loadPreset (int index)
{
    presets->loadPadsPreset (index);
}

void KWPadsPresetsModel::deletePreset (int index)
{
    presets->deletePadsPreset (index);
}
