#pragma once

#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "core/KWAtomicFile.h"

/** One instance's journal of preset changes, a small file of its own beside the presets file
    ("presets.xml.<instance>.journal"). A save, delete or slot binding is appended here first,
    without the presets lock, so that it survives whatever happens next: another instance holding
    the lock for long, the instance ending, the process being killed. Whoever next holds the
    presets lock (any instance, in any process) merges every journal into the presets file and
    removes the journals it merged; so does every instance when it loads.

    The presets file stays the only file that other readers see: a journal is read by the presets
    code alone.

    Each entry is framed by its size and a checksum, so that a journal cut short by a crash loses
    at most the entry being written, and a damaged entry never hides the ones after it. An append
    and a merger's claim take the journal's own file lock for a moment: a merger never removes an
    entry it did not read.

    Message thread (or any thread that may touch files); never the audio thread.
*/
class KWPresetsJournal
{
public:
    /** One change: the "Preset" element as the presets file holds it, what happens to it, and
        when (milliseconds, never decreasing within one journal).
    */
    struct Entry
    {
        enum class Operation
        {
            add,
            remove,
            bind
        };

        Operation operation = Operation::add;
        /** The section's tag: "SessionPresets", "SequencerPresets", "PadPresets" or "RhythmicPresets". */
        juce::String section;
        std::shared_ptr<const juce::XmlElement> preset;
        /** The slot a bind gives the sequencer preset. */
        int padIndex = 16;
        juce::int64 time = 0;
    };

    /** The journal a merger took over: its entries, and the file to remove once they are in the
        presets file.
    */
    struct Claimed
    {
        juce::File file;
        std::vector<Entry> entries;
    };

    /** A journal of a new name of its own beside the presets file. Nothing is written yet. */
    explicit KWPresetsJournal (const juce::File& presetsFile);

    const juce::File& getFile() const noexcept { return file; }

    /** Appends the entries to this journal (created when missing); on failure nothing of them
        stays in the file.
    */
    KWAtomicFile::Result append (const std::vector<Entry>& entries);

    /** True while entries of this journal are on disk and not yet merged by anyone. */
    bool holdsEntries() const;

    //==============================================================================================
    /** The journals beside the presets file, in name order. */
    static juce::Array<juce::File> findJournals (const juce::File& presetsFile);

    /** True for the name of a journal (or a claimed one) of the presets file. */
    static bool isJournalName (const juce::File& presetsFile, const juce::String& fileName);

    /** For whoever holds the presets lock: takes every journal over (renamed aside, so that its
        instance starts a new one) and reads its entries. A journal its instance is appending to
        at this moment is left for the next merger. Journals are returned in the order of their
        first entry.
    */
    static std::vector<Claimed> claimAll (const juce::File& presetsFile);

    /** The entries of every journal, read without taking any over: what a reader that cannot
        have the presets lock adds to what the presets file holds.
    */
    static std::vector<Entry> peekAll (const juce::File& presetsFile);

    /** The entries of several journals in the order they were made. */
    static std::vector<Entry> inOrder (const std::vector<Claimed>& journals);

    /** Removes claimed journals once their entries are in the presets file. */
    static void removeClaimed (const std::vector<Claimed>& journals);

    //==============================================================================================
    /** One entry as it is framed in a journal. */
    static juce::MemoryBlock encode (const Entry& entry);

    /** The entries of a journal's bytes; a cut or damaged entry is skipped, the ones after it
        are read.
    */
    static std::vector<Entry> decode (const void* data, size_t size);

private:
    juce::File presets;
    juce::File file;
    juce::int64 lastTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsJournal)
};
