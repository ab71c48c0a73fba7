/*
 * Remembers what the presets file held so that unchanged bytes need no second parse and a damaged
 * file can be rebuilt. The owner calls keep after a read or write, and find then answers for bytes
 * of the same size and hash. When the file no longer parses, recover merges the kept lists with
 * whatever was salvaged. Copies of the lists share their XML bodies through shared pointers.
 */
#include "processor/presets/KWPresetsCache.h"

#include <functional>
#include <string_view>
#include <unordered_map>

#include "processor/presets/KWPresetEquality.h"
#include "processor/presets/KWPresetsChanges.h"

namespace
{
// Rhythms have no XML body, so they need this overload; being an exact non-template match, it is
// chosen over the template below.
bool sameRecord (const KWRhythmicPreset& a, const KWRhythmicPreset& b)
{
    return KWValueEquality<KWRhythmicPreset>::equal (a, b);
}

template <typename Preset>
bool sameRecord (const Preset& a, const Preset& b)
{
    return a.name == b.name && KWPresetsChange::sameBody (a.data, b.data);
}

/** The list with every preset of more that it does not hold (each of its own matched once)
    appended; found by name first, so linear in the lists' sizes when names differ.
*/
template <typename Preset>
void appendMissing (std::vector<Preset>& list, const std::vector<Preset>& more)
{
    std::unordered_map<juce::String, std::vector<size_t>> byName;
    // One flag for each preset the list held at the start. Appended presets get neither a flag nor
    // an entry in byName, so they are never matched against later ones.
    std::vector<bool> used (list.size(), false);

    for (size_t i = 0; i < list.size(); ++i)
        byName[list[i].name].push_back (i);

    for (const auto& preset : more)
    {
        bool found = false;

        if (const auto it = byName.find (preset.name); it != byName.end())
        {
            for (const auto i : it->second)
            {
                if (! used[i] && sameRecord (list[i], preset))
                {
                    // Each held copy answers for one preset of more, which preserves duplicates: a
                    // list with two equal presets, given three, gains exactly one.
                    used[i] = found = true;
                    break;
                }
            }
        }

        if (! found)
            list.push_back (preset);
    }
}
} // namespace

std::uint64_t KWPresetsCache::hashOf (const void* bytes, size_t byteCount) noexcept
{
    // std::hash need only agree within one run of the program, so this value must not be stored on
    // disk.
    return (std::uint64_t) std::hash<std::string_view>() (std::string_view (static_cast<const char*> (bytes), byteCount));
}

bool KWPresetsCache::find (const void* bytes, size_t byteCount, KWPresetsContents& found, juce::int64& record) const
{
    // The size is compared first, so bytes of another length are turned down without being hashed.
    if (! held || byteCount != size || hashOf (bytes, byteCount) != hash)
        return false;

    found = contents;
    record = merged;
    return true;
}

void KWPresetsCache::keep (const void* bytes, size_t byteCount, const KWPresetsContents& kept, juce::int64 record)
{
    size = byteCount;
    hash = hashOf (bytes, byteCount);
    contents = kept;
    merged = record;
    held = true;
}

void KWPresetsCache::forget()
{
    held = false;
    contents = {};
    merged = 0;
}

bool KWPresetsCache::recover (const KWPresetsContents& salvaged, KWPresetsContents& recovered, juce::int64& record) const
{
    if (! held)
        return false;

    recovered = contents;
    appendMissing (recovered.sessions, salvaged.sessions);
    appendMissing (recovered.sequencers, salvaged.sequencers);
    appendMissing (recovered.pads, salvaged.pads);
    appendMissing (recovered.rhythms, salvaged.rhythms);
    record = merged;
    return true;
}
