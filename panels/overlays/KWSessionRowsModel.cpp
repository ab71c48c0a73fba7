/*
 * Turns a derived model's presets into list box rows and carries clicks back to it. Each request
 * takes a new copy through list(), so a row number is checked against the presets as they are at
 * that moment before loadPreset or deletePreset receives it. Deleting leaves the overlay open,
 * while loading also hides it.
 */
#include "panels/overlays/KWSessionRowsModel.h"

#include "panels/overlays/KWPresetRows.h"
#include "processor/KWManager.h"

template <typename Preset>
KWSessionRowsModel<Preset>::KWSessionRowsModel (KWManager& owner)
    : manager (&owner), presets (&owner.presetsManager)
{
}

template <typename Preset>
int KWSessionRowsModel<Preset>::getNumRows()
{
    return (int) list().size();
}

template <typename Preset>
void KWSessionRowsModel<Preset>::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
    // The row components paint themselves.
}

template <typename Preset>
juce::Component* KWSessionRowsModel<Preset>::refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existingComponentToUpdate)
{
    return KWPresetRows::refreshSessionRow (list(), rowNumber, isRowSelected, existingComponentToUpdate, this);
}

template <typename Preset>
void KWSessionRowsModel<Preset>::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (! KWPresetRows::isRowOf (row, list().size()))
        return;

    loadPreset (row);

    if (manager->presetsVisible.getValue())
        manager->presetsVisible.setValue (false, decltype (manager->presetsVisible)::notify);
}

template <typename Preset>
void KWSessionRowsModel<Preset>::deleteClicked (KWSessionItem* item)
{
    if (item == nullptr)
        return;

    // The row is read first: deleting may drop this very item from the list box.
    const auto row = item->row;

    if (KWPresetRows::isRowOf (row, list().size()))
        deletePreset (row);
}

// The member bodies are in this source file, so a model over another preset type links only after
// its instantiation is added here.
template class KWSessionRowsModel<KWSessionPreset>;
template class KWSessionRowsModel<KWPadsPreset>;
