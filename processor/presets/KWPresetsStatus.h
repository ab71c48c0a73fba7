#pragma once

#include <juce_core/juce_core.h>

/** Where an instance's presets stand after a load, a save or a retry: one value, with the file it
    is about and the system's reason as fields (KWPresetsFile answers it, KWPresetsStatusLine says it in one line).

    A value: any thread that may allocate.
*/
struct KWPresetsStatus
{
    enum class Code
    {
        /** Every change of this instance is in the presets file. */
        written,
        /** The presets lock was busy (or lost while held): the changes wait in the journal. */
        lockBusy,
        /** The counter lock was busy: the changes wait in the journal for their numbers. */
        counterBusy,
        /** The presets lock (fileName) cannot be used at all. */
        lockUnusable,
        /** The counter (fileName) cannot be used at all. */
        counterUnusable,
        /** The presets file (fileName) exists but cannot be read: it is never written over. */
        fileUnreadable,
        /** Written, but journals that could not be read whole are kept beside the file. */
        journalsUnreadable,
        /** Written; a journal's name (fileName) holds something that is not a regular file. */
        notARegularFile,
        /** Written; a damaged presets file was kept aside as the copy fileName. */
        fileKeptAside,
        /** Written; a journal holding damage was kept aside as the copy fileName. */
        changesKeptAside,
        /** A damaged presets file (fileName) could not be kept aside. */
        notKeptAside,
        /** Not even the journal could take the changes: they are held in memory. */
        notJournaled,
        /** The presets file could not be written. */
        notWritten
    };

    Code code = Code::written;
    /** The file it is about, by name (the lock's, the counter's, the presets file's, a journal's
        or a copy's); empty where the code names none.
    */
    juce::String fileName;
    /** The system's reason as it gives it ("No space left on device"); may be empty. */
    juce::String reason;

    bool operator== (const KWPresetsStatus& other) const noexcept
    {
        return code == other.code && fileName == other.fileName && reason == other.reason;
    }
};
