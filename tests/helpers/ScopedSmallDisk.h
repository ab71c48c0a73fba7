#pragma once

#include <juce_core/juce_core.h>

/** A small disk of its own (a tmpfs) mounted on an empty folder for its lifetime, which a test
    can fill until every write fails with "No space left on device", then free again. Mounting
    needs the right to mount (root, as in CI): a test that cannot have it fails with the reason.
*/
class ScopedSmallDisk
{
public:
    ScopedSmallDisk (const juce::File& emptyFolder, size_t bytes);
    /** Unmounts it (lazily, when a process still has a file open on it). */
    ~ScopedSmallDisk();

    bool isMounted() const noexcept { return mounted; }
    /** Why it could not be mounted; empty when mounted. */
    const juce::String& getError() const noexcept { return error; }

    /** Writes a filler file until the disk is full; true once a write failed with ENOSPC. */
    bool fill();
    /** Removes the filler: the disk has room again. */
    void freeSpace();

private:
    juce::File folder, filler;
    bool mounted = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (ScopedSmallDisk)
};
