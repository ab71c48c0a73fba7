/*
 * Keeps a key selection and its play order in step, and copies int voice settings into a chord's
 * byte fields, all without heap storage.
 */
#include "core/KWChord.h"

#include <algorithm>

KWNoteProgression::KWNoteProgression() noexcept
{
    // Must match the bits of notes' initial 161 = 1 + 32 + 128, keys 0, 5 and 7.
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

    // The capacity check keeps push_back within the fixed storage. From order 0, 5, 7, selecting
    // 0, 4, 7 gives 0, 7, 4.
    for (int key = 0; key < 12 && order.size() < order.capacity(); ++key)
        if (newNotes.test ((std::size_t) key) && std::find (order.begin(), order.end(), key) == order.end())
            order.push_back (key);
}

namespace KWChordVoices
{
void assign (KWChord& chord,
             const std::array<std::pair<bool, int>, 5>& inversions,
             const std::array<int, 5>& velocities,
             const std::array<int, 5>& timings,
             const std::array<int, 5>& syncTimings) noexcept
{
    for (std::size_t i = 0; i < (std::size_t) KWChord::numVoices; ++i)
    {
        chord.inversions[i].enabled = inversions[i].first ? 1 : 0;
        chord.inversions[i].octave = (std::int8_t) inversions[i].second;
        // Cuts, does not limit: 300 is stored as 44, -1 as 255.
        chord.velocities[i] = KWChordFields::toByte (velocities[i]);
        chord.timings[i] = KWChordFields::toByte (timings[i]);
        chord.syncTimings[i] = KWChordFields::toByte (syncTimings[i]);
    }
}
} // namespace KWChordVoices
