#pragma once

#include <juce_core/juce_core.h>

/** Keeping a file the program is about to replace but could not read, so that nothing a user
    saved is lost to a damaged copy. Never on the audio thread: it touches the disk.
*/
namespace KWFileBackup
{
/** Copies the file to "<name>.bak" beside it, or to a numbered sibling of that when it exists,
    never over an earlier copy. Returns whether the copy was written.
*/
bool keepCopyAside (const juce::File& file);
} // namespace KWFileBackup
