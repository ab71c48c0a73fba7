#pragma once

#include <juce_core/juce_core.h>

#include "core/KWFileLock.h"

/** The presets lock: an exclusive flock() of "presets.xml.lock", a file of our own beside the
    presets file in the user's own folder. Whoever holds it may read, merge and replace the presets
    file; nobody writes the file without it.

    Every lock opens the file anew (KWFileLock): two instances exclude each other whether they run
    in two processes, in one process, or in two copies of the program's binary loaded into one
    host. Beside it there are the counter's own lock (KWPresetsCounter: numbers and claims), the
    flock of each journal (its instance appending, a merger taking it over) and, within one
    process, the presets file object's mutex. They are taken in one order only (the mutex, this
    lock, the counter's, a journal's), so none is waited for by two holders the other way round.

    A lock file that cannot be opened (a folder in its place, a link, a file another account
    owns) or locked is a failure: the caller never goes on as if it held the lock.

    Any thread but the audio thread: it touches the disk and may sleep while it waits.
*/
class KWPresetsLock
{
public:
    /** The lock file of a presets file: "<presets file>.lock". */
    static juce::File fileFor (const juce::File& presetsFile);

    /** How a try ended: held, busy (another instance holds it) or failed (error says why). */
    using Status = KWFileLock::Status;

    /** Tries to take the lock, waiting up to timeoutMs while another instance holds it (0: one
        try that returns at once). It is let go when this object goes.
    */
    KWPresetsLock (const juce::File& presetsFile, int timeoutMs);

    Status getStatus() const noexcept { return lock.getStatus(); }
    bool isHeld() const noexcept { return lock.isHeld(); }
    /** Why the lock could not be had; empty when held or busy. */
    const juce::String& getError() const noexcept { return lock.getError(); }
    /** The system's reason alone, as the error ends. */
    const juce::String& getReason() const noexcept { return lock.getReason(); }
    /** True while held and the lock file at its path is still the one locked. */
    bool isStillAtPath (const juce::File& lockFile) const { return lock.isStillAtPath (lockFile); }

private:
    KWFileLock lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsLock)
};
