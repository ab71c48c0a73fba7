#include "panels/overlays/KWRhythmicPresetsModel.h"

#include "panels/overlays/KWPresetRows.h"
#include "processor/KWManager.h"

namespace
{
constexpr int firstUserRhythm = KWPresetsManager::numFactoryRhythms;
}

KWRhythmicPresetsModel::KWRhythmicPresetsModel (KWManager& owner)
    : manager (&owner), presets (&owner.presetsManager)
{
}

int KWRhythmicPresetsModel::getNumRows()
{
    return (int) presets->rhythmicPresets.getValue().size();
}

void KWRhythmicPresetsModel::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
    // The row components paint themselves.
}

juce::Component* KWRhythmicPresetsModel::refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existingComponentToUpdate)
{
    return KWPresetRows::refreshSessionRow (presets->rhythmicPresets.getValue(), rowNumber, isRowSelected, existingComponentToUpdate, this);
}

void KWRhythmicPresetsModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (! KWPresetRows::isRowOf (row, presets->rhythmicPresets.getValue().size()))
        return;

    auto& rhythmicPreset = manager->sequencer.rhythmicPreset;

    // Choosing the rhythm records nothing; the regenerated pattern is the one undo step, so
    // undoing it keeps the rhythm as chosen. An already selected rhythm is generated again too.
    KWUndoManager::ScopedTransaction transaction (manager->undoManager);
    rhythmicPreset.setValue (firstUserRhythm + row, decltype (manager->sequencer.rhythmicPreset)::notify);
    manager->dice.generateSequence (true);
}

void KWRhythmicPresetsModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // The first click already chose the rhythm; the double click only closes the overlay.
    if (! KWPresetRows::isRowOf (row, presets->rhythmicPresets.getValue().size()))
        return;

    if (manager->rhythmicPresetsVisible.getValue())
        manager->rhythmicPresetsVisible.setValue (false, decltype (manager->rhythmicPresetsVisible)::notify);
}

void KWRhythmicPresetsModel::deleteClicked (KWSessionItem* item)
{
    if (item == nullptr)
        return;

    // The row is read first: deleting may drop this very item from the list box.
    const auto row = item->row;

    if (! KWPresetRows::isRowOf (row, presets->rhythmicPresets.getValue().size()))
        return;

    // Keep the selection on the rhythm it names once the rows below the deleted one move up.
    auto& rhythmicPreset = manager->sequencer.rhythmicPreset;
    const auto selected = rhythmicPreset.getValue();
    const auto deleted = firstUserRhythm + row;
    constexpr auto notify = decltype (manager->sequencer.rhythmicPreset)::notify;

    if (selected == deleted)
        rhythmicPreset.setValue (0, notify);
    else if (selected > deleted)
        rhythmicPreset.setValue (selected - 1, notify);

    presets->deleteRhythmicPreset (row);
}
