/*
 * Remembers one parse of the presets file: keep() stores bytes, lists and merge number together,
 * find() copies the lists and number out only on an exact match, and forget() drops everything.
 */
#include "processor/KWPresetsCache.h"

#include <cstring>

bool KWPresetsCache::find (const void* bytes, size_t size, KWPresetsContents& found, juce::int64& record) const
{
    // Equal sizes first, so memcmp() never reads past either buffer.
    if (! held || size != text.size() || std::memcmp (bytes, text.data(), size) != 0)
        return false;

    found = contents;
    record = merged;
    return true;
}

void KWPresetsCache::keep (std::string bytes, const KWPresetsContents& kept, juce::int64 record)
{
    text = std::move (bytes);
    contents = kept;
    merged = record;
    held = true;
}

void KWPresetsCache::keep (const void* bytes, size_t size, const KWPresetsContents& kept, juce::int64 record)
{
    keep (std::string (static_cast<const char*> (bytes), size), kept, record);
}

void KWPresetsCache::forget()
{
    held = false;
    text.clear();
    text.shrink_to_fit();
    contents = {};
    merged = 0;
}
