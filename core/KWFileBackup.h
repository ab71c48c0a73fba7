#pragma once

#include <juce_core/juce_core.h>

#include "core/KWAtomicFile.h"

/** Keeping a file the program is about to replace but could not read as it stands, so that
    nothing a user saved is lost to a damaged copy. Never on the audio thread: it touches the disk.

    Copies sit beside the file as "<name>.bak", then "<name>2.bak", "<name>3.bak"...; a copy never
    replaces an earlier one. At most maxBackups are kept per file, the oldest dropped first, and
    content equal to the newest copy, or empty, is not copied again. Only regular files are
    copies: a link at a copy's name (even one to nothing) is passed over, never written through,
    read or removed.
*/
namespace KWFileBackup
{
/** Copies kept per file at most. */
inline constexpr int maxBackups = 5;

/** Keeps the bytes as the newest copy of the file. Succeeds without writing when they are empty
    or equal to the newest copy; fails (writing nothing) when the copy could not be written whole.
*/
KWAtomicFile::Result keepBytesAside (const juce::File& file, const juce::MemoryBlock& bytes);

/** The copies of the file, newest first. */
juce::Array<juce::File> findBackups (const juce::File& file);
} // namespace KWFileBackup
