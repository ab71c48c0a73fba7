#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/overlays/KWSessionItem.h"

/** Row handling shared by the preset list models. Message thread only. */
namespace KWPresetRows
{
/** True when row is a position of a list of the given size: the rows a list box reports may
    already be gone (the list changed since its last update).
*/
inline bool isRowOf (int row, std::size_t size) noexcept
{
    return row >= 0 && (std::size_t) row < size;
}

/** The session-style row for entry `row` of the list: the existing component when it is a
    KWSessionItem, otherwise a new one (a component of another kind is deleted), with the
    listener registered and the fields set. For a row beyond the list the existing component is
    deleted and null returned.
*/
template <typename Preset>
juce::Component* refreshSessionRow (const std::vector<Preset>& list,
                                    int row,
                                    bool isRowSelected,
                                    juce::Component* existing,
                                    KWSessionItem::Listener* listener)
{
    if (! isRowOf (row, list.size()))
    {
        delete existing;
        return nullptr;
    }

    auto* item = dynamic_cast<KWSessionItem*> (existing);

    if (item == nullptr)
    {
        delete existing;
        item = new KWSessionItem();
    }

    item->addListener (listener);
    item->name = list[(std::size_t) row].name;
    item->row = row;
    item->selected = isRowSelected;
    item->repaint();
    return item;
}
} // namespace KWPresetRows
