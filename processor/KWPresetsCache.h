#pragma once

#include <string>

#include <juce_core/juce_core.h>

#include "processor/KWPresetsContents.h"

/** The presets file as one object last wrote (or read) it: its bytes, the lists they hold and the
    number they record as merged. The lists are reused only when the bytes read from the file now
    are those bytes, compared byte for byte: nothing about the file's name, inode, size or times
    is trusted to tell.

    Not thread-safe: its owner serialises the calls.
*/
class KWPresetsCache
{
public:
    /** True, with the lists and the record, when the bytes are those kept. */
    bool find (const void* bytes, size_t size, KWPresetsContents& contents, juce::int64& merged) const;

    /** Keeps the bytes with what they hold. */
    void keep (std::string bytes, const KWPresetsContents& contents, juce::int64 merged);
    void keep (const void* bytes, size_t size, const KWPresetsContents& contents, juce::int64 merged);

    /** Keeps nothing: the next read parses the file. */
    void forget();

    /** The lists kept, for their bodies to follow the caller's (which must be equal). */
    KWPresetsContents& getContents() noexcept { return contents; }

private:
    bool held = false;
    std::string text;
    KWPresetsContents contents;
    juce::int64 merged = 0;
};
