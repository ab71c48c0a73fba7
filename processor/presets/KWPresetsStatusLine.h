#pragma once

#include <juce_core/juce_core.h>

#include "processor/presets/KWPresetsStatus.h"

/** The one short line under an instance's presets lists: why its last change is not in the
    presets file yet, naming the cause (the lock, the counter, the presets file, the folder or the
    disk as the system reports them); once everything is written, which copy of a damaged file
    was kept aside last, if any, else nothing. Also when the next try of a write that left changes
    unwritten comes. Each status has its line in one table.

    Not thread-safe: the presets manager's message thread.
*/
class KWPresetsStatusLine
{
public:
    /** Tries after which a presets file or counter still locked is said to be so; the tries
        before come soon, later ones slowly.
    */
    static constexpr int busyRetries = 10;

    enum class Retry
    {
        none,
        soon,
        slowly
    };

    /** What to show after a write, and when to try again. */
    struct Said
    {
        /** False: the line stays as it is (a lock busy for a moment is not said). */
        bool changed = true;
        juce::String line;
        Retry retry = Retry::none;
    };

    /** After a write (or a merge at load), from its status. */
    Said after (const KWPresetsStatus& status);

    /** The line for a status. A damaged file kept aside (or not) is the line that stays, once
        everything is written, until another copy is kept: the user learns where the damaged
        bytes went.
    */
    juce::String lineFor (const KWPresetsStatus& status);

    /** Nothing is left to write (another instance merged it): the busy tries start over, and
        the line to show is returned.
    */
    juce::String written()
    {
        busyTries = 0;
        return keptLine;
    }

private:
    int busyTries = 0;
    juce::String keptLine;
};
