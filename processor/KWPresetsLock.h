#pragma once

#include <juce_core/juce_core.h>

/** The presets lock: an exclusive flock() of "presets.xml.lock", a file of our own beside the
    presets file in the user's own folder. Whoever holds it may read, merge and replace the presets
    file; nobody writes the file without it.

    flock() locks belong to an open file description, and every lock opens the file anew: two
    instances exclude each other whether they run in two processes, in one process, or in two
    copies of the program's binary loaded into one host. No other lock is needed beside it.

    A lock file that cannot be opened (a folder in its place, a link, a file another account
    owns) or locked is a failure: the caller never goes on as if it held the lock.

    Any thread but the audio thread: it touches the disk and may sleep while it waits.
*/
class KWPresetsLock
{
public:
    /** The lock file of a presets file: "<presets file>.lock". */
    static juce::File fileFor (const juce::File& presetsFile);

    /** How a try ended. */
    enum class Status
    {
        held,
        /** Another instance holds it. */
        busy,
        /** It could not be opened or locked at all; error says why. */
        failed
    };

    /** Tries to take the lock, waiting up to timeoutMs while another instance holds it (0: one
        try that returns at once).
    */
    KWPresetsLock (const juce::File& presetsFile, int timeoutMs);
    /** Lets go of the lock, when held. */
    ~KWPresetsLock();

    Status getStatus() const noexcept { return status; }
    bool isHeld() const noexcept { return status == Status::held; }
    /** Why the lock could not be had; empty when held or busy. */
    const juce::String& getError() const noexcept { return error; }

private:
    int fd = -1;
    Status status = Status::failed;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsLock)
};
