/*
 * Each query reads the manager's live pads preset list instead of a copy, so row numbers count
 * only until that list changes. Input from outside, such as a double-clicked row or the row stored
 * in an item, is therefore checked against the current size before it is used.
 */
#include "panels/sequencer/KWPadsPresetsModel.h"

#include "panels/sequencer/KWPresetRows.h"
#include "processor/KWManager.h"

KWPadsPresetsModel::KWPadsPresetsModel (KWManager& owner)
    : manager (&owner), presets (&owner.presetsManager)
{
}

int KWPadsPresetsModel::getNumRows()
{
    return (int) presets->padsPresets.getValue().size();
}

void KWPadsPresetsModel::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
    // The row components paint themselves.
}

juce::Component* KWPadsPresetsModel::refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existingComponentToUpdate)
{
    return KWPresetRows::refreshSessionRow (presets->padsPresets.getValue(), rowNumber, isRowSelected, existingComponentToUpdate, this);
}

void KWPadsPresetsModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (! KWPresetRows::isRowOf (row, presets->padsPresets.getValue().size()))
        return;

    presets->loadPadsPreset (row);

    // The flag is written only while it is true, so a load with the overlay already closed sends
    // no notification.
    if (manager->presetsVisible.getValue())
        manager->presetsVisible.setValue (false, decltype (manager->presetsVisible)::notify);
}

void KWPadsPresetsModel::deleteClicked (KWSessionItem* item)
{
    if (item == nullptr)
        return;

    // The row is read first: deleting may drop this very item from the list box.
    const auto row = item->row;

    if (KWPresetRows::isRowOf (row, presets->padsPresets.getValue().size()))
        presets->deletePadsPreset (row);
}
