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

    The counter never gives a number at or below the one the presets file records as merged, so a
    counter file that was lost or put back never numbers a new change as one merged before.

    Any thread but the audio thread: it touches the disk. The lock is held for a few small writes.
*/
class KWPresetsCounter
{
public:
    /** The counter file of a presets file: "<presets file>.counter". */
    static juce::File fileFor (const juce::File& presetsFile);

    /** How long a change or a claim waits for the counter lock, held by others only for a
        moment.
    */
    static constexpr int lockTimeoutMs = 2000;

    /** The attribute of the presets file's root that records the highest number merged. */
    static constexpr const char* recordAttribute = "merged";

    /** The highest number the presets file's text records as merged; 0 when it records none (a
        file written before changes were numbered, or no file). Reads only the start of the text.
    */
    static juce::int64 recordIn (const char* text, size_t size);
    static juce::int64 recordOf (const juce::File& presetsFile);

    explicit KWPresetsCounter (const juce::File& presetsFile);

    /** Under the counter lock: takes count numbers and calls write with the first of them, which
        stores the changes so numbered. When write fails the numbers are given back.
    */
    KWAtomicFile::Result take (int count, const std::function<KWAtomicFile::Result (juce::int64 first)>& write) const;

    /** Calls fn while the counter lock is held: no change is numbered or written meanwhile. */
    KWAtomicFile::Result whileLocked (const std::function<void()>& fn) const;

    /** Under the counter lock, as take(): numbers for changes that were journaled without one. */
    juce::int64 takeWhileLocked (int count) const;

private:
    KWAtomicFile::Result locked (const std::function<KWAtomicFile::Result (int fd)>& fn) const;
    juce::int64 last (int fd) const;
    bool store (int fd, juce::int64 value) const;

    juce::File presets, file;
    mutable int heldFd = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsCounter)
};
