#pragma once

#include <functional>
#include <vector>

#include <juce_core/juce_core.h>

#include "processor/presets/KWPresetsCounter.h"
#include "processor/presets/KWPresetsJournal.h"

/** The protocol over every journal beside the presets file (KWPresetsJournal is one instance's):
    finding them, claiming them for a merge (renamed aside, or read where they are while their
    instance appends), holding one that cannot be read, numbering what waits for a number,
    reading what a merge would apply and in which order, and removing what a merge wrote.

    The presets file records the highest number merged, and a merge applies only the entries
    above it, in number order: a merge repeated after a crash, in part or whole, changes nothing
    more. A journal that holds damage has its bytes kept aside first ("<name>.bak", KWFileBackup)
    and its whole entries merged. A journal that cannot be read at all is never removed: it is
    held as "<name>.above<N>.held", N being the number the presets file recorded when it was first
    found so; once it can be read, its entries above N (none of which any merge could apply) are
    numbered anew and merged, late rather than never. A held journal whose name records no number
    in range is damage: its bytes are kept aside, and its entries above the number the presets
    file records are the ones merged.

    Journals of every form (open, claimed, held) and the copies kept aside are opened without
    following links: a link at one of their names is left as it is, and what it names is never
    read, written, replaced or removed. Nothing but a regular file at a journal's name is ever
    read, renamed or removed.

    Message thread (or any thread that may touch files); never the audio thread.
*/
class KWPresetsJournals
{
public:
    using Entry = KWPresetsJournal::Entry;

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

    /** Reads one journal. What in it cannot be decoded stays with the user: when keepDamage is
        set, a journal holding damage (a held one whose name records no number in range
        included) has its bytes kept aside before its whole entries are merged and it is
        removed, and when they cannot be kept nothing of it is merged.
    */
    static Claimed read (const juce::File& journal, bool keepDamage = true);

    /** What a merge would apply of the journals read, in that order: the numbered entries above
        merged by number (each copy of one change once), then the entries of held journals that
        no merge applied, then those still waiting for a number, in the order their journals
        hold them. The one account of that order.
    */
    static std::vector<Entry> pending (const std::vector<Claimed>& journals, juce::int64 merged);

    /** The open journal of that id: "<presets file>.<id>.journal". */
    static juce::File openJournalFor (const juce::File& presetsFile, const juce::String& id);

    /** True for a held journal's name. */
    static bool isHeld (const juce::File& journal);

    /** The highest number in use beside the presets file: the one it records as merged and
        those of every journal (held and claimed ones included). What the counter is told as
        its floor.
    */
    static juce::int64 numbersInUse (const juce::File& presetsFile);

    /** The counter of the presets file, with its floor. */
    static KWPresetsCounter counterFor (const juce::File& presetsFile);

private:
    static std::vector<Claimed> claimWith (const juce::File& presetsFile, juce::int64 merged, const KWPresetsCounter* numbers);
};
