#pragma once

#include <cstdint>
#include <string>

#include <juce_core/juce_core.h>

#include "processor/presets/KWPresetsContents.h"

/** The presets file as one object last wrote (or read) it: its bytes (their size and a 64-bit hash
    of every byte), the lists they hold and the number they record as merged. The lists are reused
    only when the bytes read from the file now have that size and hash: nothing about the file's
    name, inode or times is trusted to tell. The bytes themselves are not kept, so that a large
    library is not held twice.

    Not thread-safe: its owner serialises the calls.
*/
class KWPresetsCache
{
public:
    /** True, with the lists and the record, when the bytes are those kept. */
    bool find (const void* bytes, size_t size, KWPresetsContents& contents, juce::int64& merged) const;

    /** Keeps the bytes with what they hold. */
    void keep (const void* bytes, size_t size, const KWPresetsContents& contents, juce::int64 merged);

    /** What the file held as it was last read or written here, for a file since cut short or
        replaced by one that does not parse: the lists kept (and their record), each with the
        presets of salvaged (what the damaged copy still holds) that it lacks added after its
        own. False, leaving recovered and record alone, when nothing is kept.
    */
    bool recover (const KWPresetsContents& salvaged, KWPresetsContents& recovered, juce::int64& record) const;

    /** Keeps nothing: the next read parses the file. */
    void forget();

    /** The lists kept, for their bodies to follow the caller's (which must be equal). */
    KWPresetsContents& getContents() noexcept { return contents; }

private:
    static std::uint64_t hashOf (const void* bytes, size_t size) noexcept;

    bool held = false;
    size_t size = 0;
    std::uint64_t hash = 0;
    KWPresetsContents contents;
    juce::int64 merged = 0;
};
