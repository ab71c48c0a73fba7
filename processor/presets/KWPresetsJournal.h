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

/** One instance's journal of preset changes, an append-only log of its own beside the presets
    file ("presets.xml.<instance>.journal"). A save, delete or slot binding is appended here first,
    without the presets lock, so that it survives whatever happens next: another instance holding
    the lock for long, the instance ending, the process being killed. Whoever next holds the
    presets lock merges every journal into the presets file (KWPresetsJournals, the protocol over
    all of them).

    Every entry carries a number from the counter all instances share (KWPresetsCounter), taken
    and written while the counter lock is held. One written while the counter was busy (or could
    not be used) waits in the journal without one, with the entries after it, and the next merger
    that has the counter numbers them in the order the journal holds them.

    It appends under its own flock, to the file still at the journal's name: a merger takes a
    journal over (renames it aside) under that flock, so it never takes one half written. Each
    entry is framed by its size and a checksum (KWPresetsJournalCodec), so that a journal cut short
    by a crash loses at most the entry being written. It never writes through a link, nor waits on
    a fifo at its name: a name taken by anything but its own file moves it to a new name.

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

private:
    KWAtomicFile::Result writeFrames (const std::vector<Entry>& entries, juce::int64 first);
    /** Moves the journal to a new name of its own, its earlier names still its own. */
    void renew();
    /** True for this journal's file and for the claimed copies of any of its names. */
    bool isOwn (const juce::File& journal) const;

    juce::File presets;
    juce::File file;
    // The journal's file while it holds entries waiting for numbers; none when none wait.
    KWFileIdentity waitingAt;
    // The start of every name this journal had ("presets.xml.<id>."), for its claimed copies.
    juce::StringArray stems;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsJournal)
};
