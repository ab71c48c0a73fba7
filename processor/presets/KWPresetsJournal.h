#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <juce_core/juce_core.h>

#include "core/KWAtomicFile.h"
#include "core/KWFileIdentity.h"
#include "processor/presets/KWPresetsChange.h"
#include "processor/presets/KWPresetsCounter.h"

/** One instance's journal of preset changes, a small file of its own beside the presets file
    ("presets.xml.<instance>.journal"). A save, delete or slot binding is appended here first,
    without the presets lock, so that it survives whatever happens next: another instance holding
    the lock for long, the instance ending, the process being killed. Whoever next holds the
    presets lock (any instance, in any process) merges every journal into the presets file and
    removes the journals it merged; so does every instance when it loads.

    Every entry carries a number from the counter all instances share (KWPresetsCounter), taken
    and written while the counter lock is held. One written while the counter was busy (or could
    not be used) waits in the journal without one, with the entries after it, and the next merger
    that has the counter numbers them in the order the journal holds them. The presets file
    records the highest number merged, and a merge applies only the entries above it, in number
    order: a merge repeated after a crash, in part or whole, changes nothing more.

    An instance appends under its journal's own flock, to the file still at the journal's name: a
    merger takes a journal over (renames it aside) under that flock, so it never takes one half
    written, and reads one that is being appended to where it is. Nothing but a regular file at a
    journal's name is ever read, renamed or removed.

    Each entry is framed by its size and a checksum (KWPresetsJournalCodec), so that a journal cut
    short by a crash loses at most the entry being written, and a damaged entry never hides the
    ones after it. A journal
    that holds damage has its bytes kept aside first ("<name>.bak", KWFileBackup) and its whole
    entries merged. A journal that cannot be read at all is never removed: it is held as
    "<name>.above<N>.held", N being the number the presets file recorded when it was first found
    so; once it can be read, its entries above N (none of which any merge could apply) are
    numbered anew and merged, late rather than never. A held journal whose name records no number
    in range is damage: its bytes are kept aside, and its entries above the number the presets
    file records are the ones merged.

    Journals of every form (open, claimed, held) and the copies kept aside are opened without
    following links: a link at one of their names is left as it is, and what it names is never
    read, written, replaced or removed.

    The presets file stays the only file that other readers see: a journal is read by the presets
    code alone.

    Message thread (or any thread that may touch files); never the audio thread.
*/
class KWPresetsJournal
{
public:
    /** One change and its number from the shared counter (0 while it waits for one: the
        counter was busy).
    */
    struct Entry
    {
        using Operation = KWPresetsChange::Operation;

        /** None for a change read from a journal that names a section or holds a preset this
            build does not read: it is numbered and merged as any other, and changes nothing.
        */
        std::optional<KWPresetsChange> change;
        juce::int64 number = 0;
        /** Such a change's "Change" element as it was read, so that it is written back as it
            stands when its journal is rewritten with numbers.
        */
        std::shared_ptr<const juce::XmlElement> unread;
    };

    /** The journal a merger took over: its entries, and the file to remove once they are in the
        presets file.
    */
    struct Claimed
    {
        juce::File file;
        std::vector<Entry> entries;
        /** It could not be read (or its numbers could not be stored): it is held, never removed,
            and none of its entries is merged.
        */
        bool unreadable = false;
        /** It holds damage: its bytes were kept aside, its whole entries are merged. */
        bool damaged = false;
        /** Why it could not be read. */
        juce::String reason;
        /** Not a regular file (a folder, a fifo, a device): never read, renamed or removed. */
        bool notAFile = false;
        /** Read where it is, not taken over (its instance was appending, or entries in it wait
            for numbers that the merger could not give): its numbered entries are merged, and it
            stays.
        */
        bool peeked = false;
    };

    /** How an append ended: written (numbered, or waiting for a number), or why not. */
    struct Appended
    {
        bool written = false;
        /** Numbered at once; otherwise the entries wait in the journal for the next merger that
            has the counter.
        */
        bool numbered = false;
        /** The counter lock was busy for the whole (short) wait. */
        bool counterBusy = false;
        /** Why the counter could not be used at all; empty when it could. */
        juce::String counterError;
        /** Why the journal could not be written; empty when it was. */
        juce::String error;
        /** The system's reason for either failure. */
        juce::String reason, counterReason;

        explicit operator bool() const noexcept { return written; }
    };

    /** A journal of a new name of its own beside the presets file. Nothing is written yet. */
    explicit KWPresetsJournal (const juce::File& presetsFile);

    const juce::File& getFile() const noexcept { return file; }

    /** Numbers the entries and appends them to this journal (created when missing), both under
        the counter lock, waiting for it counterTimeoutMs at most. When the counter is busy or
        cannot be used, the entries are appended all the same, waiting for numbers that the next
        merger with the counter gives them (entries after them wait too, to keep their order).
        On failure nothing of them stays in the file. Never waits on a fifo at the journal's
        name: a name taken by anything but this journal's own file moves it to a new name.
    */
    Appended append (const std::vector<Entry>& entries, int counterTimeoutMs = KWPresetsCounter::lockTimeoutMs);

    /** True while entries of this journal are on disk and not yet merged by anyone; a held
        journal waits to be readable, not for the lock, and does not count.
    */
    bool holdsEntries() const;

    /** The entries of this journal (and of its claimed copies) that no merge applied yet, merged
        being the number the presets file records: in the order a merge would apply them.
    */
    std::vector<Entry> waitingEntries (juce::int64 merged) const;

    //==============================================================================================
    /** The journals beside the presets file, in name order. */
    static juce::Array<juce::File> findJournals (const juce::File& presetsFile);

    /** True for the name of a journal (a claimed or a held one too) of the presets file. */
    static bool isJournalName (const juce::File& presetsFile, const juce::String& fileName);

    /** For whoever holds the presets lock, merged being the number the presets file records:
        takes every journal over (renamed aside, so that its instance starts a new one) and reads
        every claimed journal, those of mergers that did not finish included. A journal that its
        instance is appending to at that moment is read where it is. A journal that cannot be
        read is held with merged in its name. Under the counter lock (when it can be had at once;
        counter tells how that went), a held journal that can be read again and entries that
        wait for numbers get them, stored in the claimed journal before it is merged; without it,
        those wait where they are for the next merger.
    */
    static std::vector<Claimed> claimAll (const juce::File& presetsFile, juce::int64 merged, KWPresetsCounter::Outcome* counter = nullptr);

    /** The highest number that any journal beside the presets file holds (held and claimed ones
        included); 0 when none does.
    */
    static juce::int64 highestNumberInUse (const juce::File& presetsFile);

    /** The entries of every journal above the number recorded as merged, read without taking
        any over, in the order a merge would apply them: what a reader that cannot have the
        presets lock adds to what the file holds.
    */
    static std::vector<Entry> peekAll (const juce::File& presetsFile, juce::int64 merged);

    /** The entries above merged of the journals that could be read, in number order, each
        number once.
    */
    static std::vector<Entry> inOrder (const std::vector<Claimed>& journals, juce::int64 merged);

    /** The highest number among the entries of the journals that could be read (at least merged). */
    static juce::int64 highestNumber (const std::vector<Claimed>& journals, juce::int64 merged);

    /** For a merge without the counter lock, where a number below the highest one seen may stand
        in a journal made after the folder was listed (its instance takes the number, then makes
        the journal): the highest number up to which every number above merged was seen, one
        after another. Entries (as inOrder gives them) above it are dropped, and a claimed
        journal holding any is kept (marked peeked) for a later merger.
    */
    static juce::int64 keepToNumbersInTurn (std::vector<Claimed>& journals, std::vector<Entry>& entries, juce::int64 merged);

    /** Removes the claimed journals that could be read (damaged ones included: their bytes are
        kept aside), once their entries are in the presets file, and syncs the folder so that the removal survives a power loss. afterEach is called
        after each removal (a test's hook).
    */
    static void removeClaimed (const std::vector<Claimed>& journals, const std::function<void()>& afterEach = {});

private:
    KWAtomicFile::Result writeFrames (const std::vector<Entry>& entries, juce::int64 first);
    /** Moves the journal to a new name of its own, its earlier names still its own. */
    void renew();
    /** True for this journal's file and for the claimed copies of any of its names. */
    bool isOwn (const juce::File& journal) const;

    static std::vector<Claimed> claimWith (const juce::File& presetsFile, juce::int64 merged, const KWPresetsCounter* numbers);

    juce::File presets;
    juce::File file;
    // The journal's file while it holds entries waiting for numbers; none when none wait.
    KWFileIdentity waitingAt;
    // The start of every name this journal had ("presets.xml.<id>."), for its claimed copies.
    juce::StringArray stems;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsJournal)
};
