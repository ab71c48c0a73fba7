/*
 * Feeds a list box from the manager's session presets, reading the current list on each call
 * instead of keeping a copy. Double-clicking a row loads its preset and closes the preset view,
 * while a row's delete button comes back through deleteClicked(). Both check the row against the
 * list's present size before acting.
 */
#include "panels/sequencer/KWSessionPresetsModel.h"

#include "panels/sequencer/KWPresetRows.h"
#include "processor/KWManager.h"

KWSessionPresetsModel::KWSessionPresetsModel (KWManager& owner)
    : manager (&owner), presets (&owner.presetsManager)
{
}

int KWSessionPresetsModel::getNumRows()
{
    return (int) presets->sessionPresets.getValue().size();
}

void KWSessionPresetsModel::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
    // The row components paint themselves.
}

juce::Component* KWSessionPresetsModel::refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existingComponentToUpdate)
{
    // Passing this as the last argument hands over the listener whose deleteClicked() handles the
    // row's delete button.
    return KWPresetRows::refreshSessionRow (presets->sessionPresets.getValue(), rowNumber, isRowSelected, existingComponentToUpdate, this);
}

void KWSessionPresetsModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (! KWPresetRows::isRowOf (row, presets->sessionPresets.getValue().size()))
        return;

    presets->loadSessionPreset (row);

    // Set only when the view is open, so loading with it closed sends no notification.
    if (manager->presetsVisible.getValue())
        manager->presetsVisible.setValue (false, decltype (manager->presetsVisible)::notify);
}

void KWSessionPresetsModel::deleteClicked (KWSessionItem* item)
{
    if (item == nullptr)
        return;

    // The row is read first: deleting may drop this very item from the list box.
    const auto row = item->row;

    if (KWPresetRows::isRowOf (row, presets->sessionPresets.getValue().size()))
        presets->deleteSessionPreset (row);
}
