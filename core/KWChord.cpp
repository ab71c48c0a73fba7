#include "core/KWChord.h"

#include <algorithm>

KWNoteProgression::KWNoteProgression() noexcept
{
    for (const auto key : { 0, 5, 7 })
        order.push_back (key);
}

void KWNoteProgression::setNotes (const std::bitset<12>& newNotes) noexcept
{
    notes = newNotes;

    order.erase (std::remove_if (order.begin(),
                                 order.end(),
                                 [&newNotes] (int key)
                                 { return key < 0 || key >= 12 || ! newNotes.test ((std::size_t) key); }),
                 order.end());

    for (int key = 0; key < 12 && order.size() < order.capacity(); ++key)
        if (newNotes.test ((std::size_t) key) && std::find (order.begin(), order.end(), key) == order.end())
            order.push_back (key);
}
