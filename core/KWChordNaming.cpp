/*
 * Names a chord by matching the set of pitch classes it sounds against a table of known sets.
 * getChordNotes maps the enabled voices to the scale and drops repeats, pitchClassSet packs the
 * result into a 12-bit key, and identifyChord looks up that key and picks a root. buildChordLookup
 * sets its bits the same way, so a change to the key layout must be made in both places. Without a
 * match, getChordName falls back to the root note.
 */
#include "core/KWChordNaming.h"

#include <bitset>

#include "core/KWTheoryTables.h"

namespace
{
// A chord from a damaged file can hold any byte here; take the nearest row, as the pitch map does.
const KWChordType& checkedChordType (std::uint8_t row) noexcept
{
    return chordTypeTable[(std::size_t) juce::jmin ((int) row, numChordTypes - 1)];
}

// Floored, so pitches below zero (a low note pulled down) still give 0..11.
int pitchClassOf (int pitch) noexcept
{
    // In C++ the remainder keeps the sign of pitch, so -3 gives -3 and adding 12 makes it 9.
    return ((pitch % 12) + 12) % 12;
}

std::uint32_t pitchClassSet (const KWChordNotes& notes) noexcept
{
    std::uint32_t key = 0;

    for (const auto interval : notes.intervals)
        key |= 1u << (unsigned) pitchClassOf ((int) interval + notes.root);

    return key;
}

// Looks at every slot, even those past the type's note count that getChordNotes ignores, so true
// does not promise a sounding note.
bool hasEnabledVoice (const KWChord& chord) noexcept
{
    for (const auto& inversion : chord.inversions)
        if (inversion.enabled != 0)
            return true;

    return false;
}
} // namespace

namespace KWChordNaming
{
KWChordNotes getChordNotes (const KWChord& chord) noexcept
{
    const auto& type = checkedChordType (chord.chord);
    // The cap keeps pitches within its fixed capacity.
    const auto noteCount = juce::jmin ((int) type.noteCount, KWChord::numVoices);

    boost::container::static_vector<int, KWChord::numVoices> pitches;
    std::bitset<12> seen;

    for (int i = 0; i < noteCount; ++i)
    {
        if (chord.inversions[(std::size_t) i].enabled == 0)
            continue;

        // With note 60, interval 4 and root 2, this gives 64 for an absolute chord and 66
        // otherwise, before the scale mapping.
        const auto pitch = (int) chord.note + (int) type.intervals[(std::size_t) i] + (chord.absolute != 0 ? 0 : (int) chord.root);
        const auto mapped = KWTheory::mapPitchToScale (pitch, (int) chord.root, (int) chord.scale);
        const auto pitchClass = (std::size_t) pitchClassOf (mapped);

        // Tested after the mapping, because the scale can pull two voices onto one pitch class;
        // the earlier voice stays.
        if (seen.test (pitchClass))
            continue;

        seen.set (pitchClass);
        pitches.push_back (mapped);
    }

    KWChordNotes notes;

    if (pitches.empty())
        return notes;

    // Pitches 57, 60 and 64 give root 9 and intervals 0, 3 and 7, which pitchClassSet turns into
    // bits 9, 0 and 4, key 529.
    notes.root = pitchClassOf (pitches.front());

    for (const auto pitch : pitches)
        notes.intervals.push_back ((std::uint8_t) (pitch - pitches.front()));

    return notes;
}

void buildChordLookup (KWChordLookup& lookup)
{
    // Rows run inside roots, so the first entry identifyChord meets for a root is its lowest
    // matching row.
    for (std::int32_t root = 0; root < 12; ++root)
    {
        for (std::int32_t row = 0; row < numChordTypes; ++row)
        {
            const auto& type = chordTypeTable[(std::size_t) row];
            std::uint32_t key = 0;

            for (int i = 0; i < (int) type.noteCount; ++i)
                key |= 1u << (unsigned) pitchClassOf ((int) type.intervals[(std::size_t) i] + root);

            // A multimap puts a new entry after the existing ones of its key.
            lookup.insert ({ key, KWChordLookupEntry { root, row } });
        }
    }
}

KWChordLookup createChordLookup()
{
    KWChordLookup lookup;
    buildChordLookup (lookup);
    return lookup;
}

const KWChordLookup& getChordLookup()
{
    static const KWChordLookup lookup = createChordLookup();
    return lookup;
}

bool identifyChord (const KWChordLookup& lookup, const KWChord& chord, std::int32_t& root, std::int32_t& chordType)
{
    const auto notes = getChordNotes (chord);

    if (notes.intervals.empty())
        return false;

    const auto key = pitchClassSet (notes);
    // One key can belong to several roots: intervals 0, 4 and 8 set the same bits on root 0 as on
    // root 4.
    const auto matches = lookup.equal_range (key);

    // The chord's own notes are tried as root, lowest first.
    for (const auto interval : notes.intervals)
    {
        const auto candidate = pitchClassOf (notes.root + (int) interval);

        for (auto it = matches.first; it != matches.second; ++it)
        {
            if (it->second.root == candidate)
            {
                // Both outputs are written only on a match; otherwise the caller's values stay as
                // they were.
                root = candidate;
                chordType = it->second.chordType;
                return true;
            }
        }
    }

    return false;
}

bool lookupChordName (const KWChordLookup& lookup, const KWChord& chord, juce::String& name)
{
    if (! hasEnabledVoice (chord))
    {
        name = {};
        return true;
    }

    std::int32_t root = 0, chordType = 0;

    if (! identifyChord (lookup, chord, root, chordType))
        return false;

    // The lookup is built from the tables, but a caller may hand in one of its own.
    if (! juce::isPositiveAndBelow (root, numNoteNames) || ! juce::isPositiveAndBelow (chordType, numChordTypes))
        return false;

    name = juce::String (noteNames[(std::size_t) root]) + chordTypeTable[(std::size_t) chordType].shortName;
    return true;
}

juce::String getChordRootName (const KWChord& chord)
{
    const auto notes = getChordNotes (chord);

    if (notes.intervals.empty())
        return {};

    return noteNames[(std::size_t) notes.root];
}

juce::String getChordName (const KWChord& chord)
{
    const auto& lookup = getChordLookup();
    juce::String name;

    if (lookupChordName (lookup, chord, name))
        return name;

    return getChordRootName (chord);
}
} // namespace KWChordNaming
