#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <juce_core/juce_core.h>

#include "core/KWRhythmicPreset.h"
#include "processor/presets/KWPadsPreset.h"
#include "processor/presets/KWPresetsCache.h"
#include "processor/presets/KWPresetsChanges.h"
#include "processor/presets/KWPresetsContents.h"
#include "processor/presets/KWPresetsJournal.h"
#include "processor/presets/KWPresetsLock.h"
#include "processor/presets/KWPresetsStatus.h"
#include "processor/presets/KWPresetsText.h"
#include "processor/presets/KWSequencerPreset.h"
#include "processor/presets/KWSessionPreset.h"

/** The user's presets file, shared by every deliverable and every running instance: "presets.xml"
    in the user application-data folder under "Kestrelwave"/"Tonewisp", root "Presets" with the
    sections "SessionPresets", "SequencerPresets", "PadPresets" and "RhythmicPresets" (its text:
    KWPresetsXml and KWPresetsText; the changes made to it: KWPresetsChanges).

    Writes never lose the file: every write goes through KWAtomicFile, so a failed one leaves the
    file as it was. A file that exists but cannot be read is never written over; one that does not
    parse, or whose presets had to be dropped or repaired when read, is first kept aside as
    "presets.xml.bak" (or a numbered sibling). update() holds the presets lock (KWPresetsLock,
    which excludes instances in this process and in others) and re-reads the file before it
    changes it, so one instance never erases presets that another saved; it never writes without
    that lock. Whoever holds the lock also merges every instance's journal of changes
    (KWPresetsJournal) into the file, applying only the changes numbered above the one the root's
    "merged" attribute records, and records the highest it applied.

    Message thread (or any thread that may touch files); never the audio thread.
*/
class KWPresetsFile
{
public:
    /** The four lists of the file, in list order. */
    using Contents = KWPresetsContents;

    /** The change one instance makes to the lists it finds in the file (KWPresetsChanges). */
    using Change = KWPresetsChanges::Change;

    /** The outcome of a write. status is written, or why nothing was written: lockBusy (another
        instance held the presets lock for the whole wait, or the lock file was replaced while
        held), lockUnusable (it could not be opened or taken at all), fileUnreadable, notKeptAside
        (a damaged file that could not be kept aside stays), counterBusy or counterUnusable (with
        nothing else to merge), notWritten (the write itself failed). Without the lock nothing was
        read or written, and the journals stay.

        notes says what the merge found besides, one status each, in the order found: a counter
        that was busy or could not be used (the changes that wait for numbers stayed), each
        journal not read whole (journalsUnreadable: one that could not be read at all is held
        beside the file, one holding damage kept aside and its whole entries merged), each name
        of a journal holding no regular file (notARegularFile), each copy kept aside
        (fileKeptAside, changesKeptAside).
    */
    struct Outcome
    {
        KWPresetsStatus status;
        std::vector<KWPresetsStatus> notes;
        /** The number the lists given back record as merged. */
        juce::int64 record = 0;
        /** The failure as the system's files tell it, for a log; empty when written. */
        juce::String error;

        bool written() const noexcept { return status.code == KWPresetsStatus::Code::written; }
        explicit operator bool() const noexcept { return written(); }
        /** The first note of the code, or nullptr. */
        const KWPresetsStatus* firstNote (KWPresetsStatus::Code code) const noexcept;
    };

    /** A copy kept aside: its name, or why it could not be kept (both empty: none was). */
    struct Kept
    {
        juce::String name;
        juce::String error;
        /** The system's reason it could not be kept. */
        juce::String reason;
    };

    /** What a read at load has to say: the file could not be read (and why), or a copy of it
        was kept aside.
    */
    struct ReadNote
    {
        bool unreadable = false;
        juce::String reason;
        Kept kept;
    };

    /** How long update() waits for the presets lock unless told otherwise. */
    static constexpr int defaultLockTimeoutMs = 2000;

    /** The steps of a merge at which a test may stop the process (KWAtomicFile's seam stops it
        between writing the new file and renaming it).
    */
    enum class MergeStep
    {
        claimed,
        renamed,
        removedOneJournal
    };

    /** Test seam: called at each step of every merge; nullptr removes it. Not for use by the
        program.
    */
    static void setMergeStepHookForTesting (std::function<void (MergeStep)> hook);

    /** The user's presets file. */
    static juce::File getDefaultFile();

    explicit KWPresetsFile (const juce::File& fileToUse = getDefaultFile());

    const juce::File& getFile() const noexcept { return file; }

    /** The presets in the file; empty lists when it is missing, cannot be read, is a folder or
        does not parse (but for the whole presets before the damage of a file cut short).
        Damaged entries are skipped or repaired, never fatal. Linear in the size of the file
        whatever it holds.
    */
    Contents read() const;

    /** The same, kept by this object so that its next update needs to read only what changed
        in the file since. Waits for this process's other writers, never for the presets lock.
        unreadable, when given, says why a file that exists could not be read (empty otherwise).
        A file that does not parse is kept aside at once (the file itself is left as it is), as
        kept says when given.
    */
    Contents readAndKeep (juce::String* unreadable = nullptr, Kept* kept = nullptr, ReadNote* note = nullptr) const;

    /** What the file holds with the changes of every journal beside it applied, for an instance
        that loads while it cannot have the lock. Nothing is written but a copy kept aside; what
        the file holds is kept as readAndKeep() keeps it.
    */
    Contents readWithJournals (juce::String* unreadable = nullptr, Kept* kept = nullptr, ReadNote* note = nullptr) const;

    /** Under the presets lock (shared by every instance in every process): reads the file,
        applies the changes of every journal beside it in the order they were made, then the
        change, writes the result and removes the journals merged. When merged is given and the file could be read,
        it receives the lists as they were to be written (also when writing failed), which hold
        the presets other instances saved; the caller may adopt them or keep its own. A file that
        exists but cannot be read is never overwritten, and merged is then left alone. The lock
        is held only for the read, the change and the write.
    */
    Outcome update (const Change& change, Contents* merged = nullptr, int lockTimeoutMs = defaultLockTimeoutMs) const;

    /** The status after a write (or a merge at load): its outcome, how the journal append
        before it ended, and whether changes of the caller are still unwritten.
    */
    KWPresetsStatus statusOf (const Outcome& outcome, const KWPresetsJournal::Appended& lastAppend, bool unwritten) const;

    /** The status after a read at load: the file that could not be read, or the copy a damaged
        one was kept aside as (or why it could not be); written when there is nothing to say.
    */
    KWPresetsStatus statusOf (const ReadNote& note) const;

    /** After the caller took over bodies of its own for the presets of the last update (equal
        ones, row by row), the lists kept of the file follow, so that the next update finds them
        by identity.
    */
    void adoptBodies (const Contents& adopted) const;

private:
    using Existing = KWPresetsText::Existing;

    Contents readKept (juce::int64& merged, juce::String* unreadable, Kept* kept, ReadNote* note) const;
    /** Keeps the bytes aside as the newest copy of the file. */
    static Kept keepAside (const juce::File& of, const juce::MemoryBlock& bytes);
    Existing readExisting (Contents* contents, juce::MemoryBlock& bytes, bool quick = false, juce::int64* merged = nullptr, juce::String* reason = nullptr) const;
    /** "The presets file "presets.xml" cannot be read: <reason>". */
    juce::String unreadableError (const juce::String& reason) const;
    Outcome mergeLocked (const Change& change, Contents* merged, const KWPresetsLock& presetsLock) const;
    /** Reads the file for a merge into contents and record: the lists kept from the last write
        where the file still holds those bytes, else its text, and for a file that does not parse
        what this object knew of it.
    */
    Existing readForMerge (juce::MemoryBlock& bytes, Contents& contents, juce::int64& record, juce::String& reason) const;
    /** For a file cut short or replaced by one that does not parse, which never costs the
        presets this object knew of it: the lists it last read or wrote, with every whole preset
        the damaged copy still holds, and the higher of both records.
    */
    void recoverKnown (const juce::MemoryBlock& bytes, Contents& contents, juce::int64& record) const;

    juce::File file;

    // What this object wrote last, reused while the file holds the same bytes; and each preset's
    // text. Touched only under guard (and, for writes, the presets lock).
    mutable std::mutex guard;
    mutable KWPresetsCache cache;
    mutable KWPresetsText text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsFile)
};
