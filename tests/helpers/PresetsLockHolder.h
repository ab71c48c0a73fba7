#pragma once

#include <sys/types.h>

#include <juce_core/juce_core.h>

/** Another process that holds the presets lock until it is told to let go: what an instance in
    another process meets while that one saves for long.
*/
class PresetsLockHolder
{
public:
    /** Forks the holder and returns once it holds the lock, or has given up taking it
        (isHolding() tells). It lets go on its own after patienceMs.
    */
    explicit PresetsLockHolder (const juce::File& presetsFile, int patienceMs = 120000);
    /** Lets go, when not told yet, and waits for the process. */
    ~PresetsLockHolder();

    bool isHolding() const noexcept { return holding; }

    /** Tells the holder to let go and waits for it: 0 when it held the lock until told, 3 when
        its patience ran out first, 1 when it never held the lock.
    */
    int letGo (int timeoutMs = 60000);

private:
    pid_t pid = -1;
    int toHolder = -1;
    bool holding = false;
    int exitCode = -1;

    JUCE_DECLARE_NON_COPYABLE (PresetsLockHolder)
};
