#pragma once

#include <functional>

#include <juce_core/juce_core.h>

#include "core/KWAtomicFile.h"

/** The one counter that numbers every journaled preset change of every instance:
    "presets.xml.counter" beside the presets file holds the last number given, as decimal text,
    and its own flock() is the counter lock.

    A change takes its number and is written to its journal while the counter lock is held, and a
    merger claims the journals while holding it too: numbers follow the order in which changes
    were made, whatever the clocks say, and a claim never finds a change half written.

    The counter file is never the only record: a number handed out is always above its floor, the
    highest number in use elsewhere, which its maker tells it and which is asked under the lock
    (for the presets: the one the presets file records as merged and those of every journal,
    KWPresetsJournals::counterFor). A counter file that was deleted, emptied, filled with garbage
    or put back never numbers a new change as one made before.

    Any thread but the audio thread: it touches the disk. The lock is held while the last number
    is worked out (the counter file and the floor: for the presets, the presets file's first bytes
    and every journal beside it), then for a small write or two; it is waited for only a few
    milliseconds: one that stays busy, or cannot be used at all, leaves the change to be numbered
    later (KWPresetsJournal).
*/
class KWPresetsCounter
{
public:
    /** The counter file of a presets file: "<presets file>.counter". */
    static juce::File fileFor (const juce::File& presetsFile);

    /** How long a change or a claim waits for the counter lock, held by others only for a
        moment: short enough for the message thread.
    */
    static constexpr int lockTimeoutMs = 5;

    /** How a use of the counter ended. */
    enum class Status
    {
        /** Numbers taken (or the function run) under the lock. */
        done,
        /** Another instance held the counter lock for the whole wait. */
        busy,
        /** The counter cannot be used (a folder, a link, a fifo, a file of another account). */
        unusable,
        /** The lock was held, but the numbers or what they number could not be written. */
        failed
    };

    struct Outcome
    {
        Status status = Status::failed;
        juce::String error;
        /** The system's reason (or the counter's own) for a counter unusable or failed. */
        juce::String reason;

        explicit operator bool() const noexcept { return status == Status::done; }
    };

    /** The highest number the presets file records as merged (KWPresetsXml::recordIn of its first
        bytes); 0 when it records none, or is no regular file.
    */
    static juce::int64 recordOf (const juce::File& presetsFile);

    /** The highest number in use beside the counter, asked while the counter lock is held. */
    using Floor = std::function<juce::int64()>;

    KWPresetsCounter (const juce::File& presetsFile, Floor floor);

    /** Under the counter lock: takes count numbers and calls write with the first of them, which
        stores the changes so numbered. When write fails the numbers are given back.
    */
    Outcome take (int count, const std::function<KWAtomicFile::Result (juce::int64 first)>& write, int timeoutMs = lockTimeoutMs) const;

    /** Calls fn while the counter lock is held: no change is numbered meanwhile. */
    Outcome whileLocked (const std::function<void()>& fn, int timeoutMs = lockTimeoutMs) const;

    /** Under the counter lock, as take(): numbers for changes that were journaled without one. */
    juce::int64 takeWhileLocked (int count) const;

private:
    Outcome locked (const std::function<Outcome (int fd)>& fn, int timeoutMs) const;
    juce::int64 last (int fd) const;
    bool store (int fd, juce::int64 value) const;

    juce::File file;
    Floor floor;
    mutable int heldFd = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsCounter)
};
