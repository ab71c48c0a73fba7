#include "processor/presets/KWPresetsCache.h"

#include <functional>
#include <string_view>

std::uint64_t KWPresetsCache::hashOf (const void* bytes, size_t byteCount) noexcept
{
    return (std::uint64_t) std::hash<std::string_view>() (std::string_view (static_cast<const char*> (bytes), byteCount));
}

bool KWPresetsCache::find (const void* bytes, size_t byteCount, KWPresetsContents& found, juce::int64& record) const
{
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
