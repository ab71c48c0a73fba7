#pragma once

#include <cstdint>
#include <map>

#include <boost/container/static_vector.hpp>
#include <juce_core/juce_core.h>

#include "core/KWChord.h"

/** A chord reduced to the pitch classes it really sounds once its scale has pulled its notes. */
struct KWChordNotes
{
    /** Pitch class (0..11) of the lowest sounding note. */
    std::int32_t root = 0;
    /** The distinct pitch classes in ascending pitch order, as semitones above the lowest note;
        the first is 0. Empty when no voice sounds.
    */
    boost::container::static_vector<std::uint8_t, 5> intervals;
};

/** One combination of root and chord type in the chord lookup. */
struct KWChordLookupEntry
{
    std::int32_t root = 0;
    std::int32_t chordType = 0;
};

/** Every root and chord type (12 × 52 entries), keyed by its pitch-class set (bit k = pitch class
    k). Entries of one key keep their insertion order: root by root, row by row.
*/
using KWChordLookup = std::multimap<std::uint32_t, KWChordLookupEntry>;

/** Chord naming. Pure computation: any thread may call every function, without a lock. A chord
    read from a damaged file never makes them read outside the theory tables.
*/
namespace KWChordNaming
{
/** The number of entries of a full lookup. */
constexpr int lookupSize = 12 * 52;

/** Reduces a chord to its sounding pitch classes. Never allocates. */
KWChordNotes getChordNotes (const KWChord& chord) noexcept;

/** Fills an empty lookup with every root and chord type. */
void buildChordLookup (KWChordLookup& lookup);

/** A new, filled lookup. */
KWChordLookup createChordLookup();

/** The process-wide lookup, built on the first call (thread-safe) and never changed. */
const KWChordLookup& getChordLookup();

/** Finds the root (0..11) and chord type row that name the chord: its notes must form the type
    exactly; the lowest note wins as root, then the lower row. False when nothing matches.
*/
bool identifyChord (const KWChordLookup& lookup, const KWChord& chord, std::int32_t& root, std::int32_t& chordType);

/** Sets `name` and returns true when the chord has no enabled voice (the empty name) or is
    identified; returns false and leaves `name` untouched otherwise.
*/
bool lookupChordName (const KWChordLookup& lookup, const KWChord& chord, juce::String& name);

/** The name of the chord's lowest sounding note (sharps, no octave); empty when no voice sounds. */
juce::String getChordRootName (const KWChord& chord);

/** The name to display: the identified chord ("Am7"), else its lowest note ("C"), else "". */
juce::String getChordName (const KWChord& chord);
} // namespace KWChordNaming
