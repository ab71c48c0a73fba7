#pragma once

#include <sys/types.h>

#include <juce_core/juce_core.h>

/** Another process that holds the presets lock (or the counter's, or both) until it is told to
    let go: what an instance in another process meets while that one saves or numbers a change
    for long.
*/
class PresetsLockHolder
{
public:
    enum Locks
    {
        /** "presets.xml.lock" */
        presetsLock = 1,
        /** "presets.xml.counter", locked as the presets counter locks it */
        counterLock = 2,
        bothLocks = presetsLock | counterLock
    };

    /** Forks the holder and returns once it holds the locks, or has given up taking them
        (isHolding() tells). It lets go on its own after patienceMs.
    */
    explicit PresetsLockHolder (const juce::File& presetsFile, int patienceMs = 120000, Locks locks = presetsLock);
    /** Lets go, when not told yet, and waits for the process. */
    ~PresetsLockHolder();

    bool isHolding() const noexcept { return holding; }

    /** Tells the holder to let go and waits for it: 0 when it held the lock until told, 3 when
        its patience ran out first, 1 when it never held the lock.
    */
    int letGo (int timeoutMs = 60000);

    /** Waits for the holder to let go on its own, once its patience ran out: 3 then. */
    int waitUntilItLetsGo (int timeoutMs = 180000);

private:
    pid_t pid = -1;
    int toHolder = -1;
    bool holding = false;
    int exitCode = -1;

    JUCE_DECLARE_NON_COPYABLE (PresetsLockHolder)
};
