#pragma once

#include <juce_core/juce_core.h>

/** An exclusive flock() of a file of our own, created with its folder when missing.

    flock() locks belong to an open file description, and every KWFileLock opens the file anew:
    two of them exclude each other whether they are in two processes or in one (two copies of the
    program's binary in one host included).

    The file is never opened through a link and must be a regular file: a lock that cannot be
    opened or taken is a failure, never a pass. A lock is held only once it is checked to be on
    the file now at the path (same device and inode): when that file was removed or replaced
    while the lock was taken, it is taken again on the file there. Closing the descriptor lets
    the lock go.

    Any thread but the audio thread: it touches the disk and may sleep while it waits.
*/
class KWFileLock
{
public:
    /** How a try ended. */
    enum class Status
    {
        held,
        /** Someone else holds it. */
        busy,
        /** It could not be opened or locked at all; the error says why. */
        failed
    };

    /** Tries to take the lock, waiting up to timeoutMs while someone else holds it (0: one try
        that returns at once). what names the file in errors ("presets lock").
    */
    KWFileLock (const juce::File& file, int timeoutMs, const juce::String& what);
    /** Lets go of the lock, when held. */
    ~KWFileLock();

    Status getStatus() const noexcept { return status; }
    bool isHeld() const noexcept { return status == Status::held; }
    /** Why the lock could not be had; empty when held or busy. */
    const juce::String& getError() const noexcept { return error; }
    /** The system's reason alone, as the error ends; empty when held or busy. */
    const juce::String& getReason() const noexcept { return reason; }
    /** The locked file's descriptor while held, for reading and writing it; -1 otherwise. */
    int getDescriptor() const noexcept { return fd; }

    /** True while held and the file at the path is still the one locked. */
    bool isStillAtPath (const juce::File& file) const;

private:
    int fd = -1;
    Status status = Status::failed;
    juce::String error;
    juce::String reason;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWFileLock)
};
