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
#include "processor/KWPadsPreset.h"
#include "processor/KWPresetsCache.h"
#include "processor/KWPresetsContents.h"
#include "processor/KWPresetsJournal.h"
#include "processor/KWSequencerPreset.h"
#include "processor/KWSessionPreset.h"

/** The user's presets file, shared by every deliverable and every running instance: "presets.xml"
    in the user application-data folder under "Kestrelwave"/"Tonewisp", root "Presets" with the
    sections "SessionPresets", "SequencerPresets", "PadPresets" and "RhythmicPresets".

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

    /** The change one instance makes to the lists it finds in the file. */
    using Change = std::function<void (Contents&)>;

    /** The outcome of a write: written, or why not. lockBusy says that another instance held the
        presets lock for the whole wait, lockFailed that the lock could not be opened or taken at
        all: in both cases nothing was read or written, and the journals stay. unreadableJournals
        counts the journals that could not be read: they were left beside the file, the others
        merged.
    */
    struct Outcome
    {
        bool written = false;
        bool lockBusy = false;
        bool lockFailed = false;
        int unreadableJournals = 0;
        juce::String error;

        explicit operator bool() const noexcept { return written; }
    };

    /** How long update() and write() wait for the presets lock unless told otherwise. */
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
        does not parse. Damaged entries are skipped or repaired, never fatal. Linear in the size
        of the file whatever it holds.
    */
    Contents read() const;

    /** The same, kept by this object so that its next update needs to read only what changed
        in the file since. Waits for this process's other writers, never for the presets lock.
    */
    Contents readAndKeep() const;

    /** What the file holds with the changes of every journal beside it applied, for an instance
        that loads while it cannot have the lock. Nothing is written.
    */
    Contents readWithJournals() const;

    /** Rewrites the whole file from the lists, replacing whatever other instances saved since
        they were read: an instance saving or deleting one preset calls update() instead.
        Fails (the old file still there) when it could not be written, when the existing file
        cannot be read or kept aside, or when the lock was not had within lockTimeoutMs.
    */
    Outcome write (const Contents& contents, int lockTimeoutMs = defaultLockTimeoutMs) const;

    /** Under the presets lock (shared by every instance in every process): reads the file,
        applies the changes of every journal beside it in the order they were made, then the
        change, writes the result and removes the journals merged. When merged is given and the file could be read,
        it receives the lists as they were to be written (also when writing failed), which hold
        the presets other instances saved; the caller may adopt them or keep its own. A file that
        exists but cannot be read is never overwritten, and merged is then left alone. The lock
        is held only for the read, the change and the write.
    */
    Outcome update (const Change& change, Contents* merged = nullptr, int lockTimeoutMs = defaultLockTimeoutMs) const;

    //==============================================================================================
    // Changes for update(): one save or delete of one preset. A delete removes the first preset
    // of the file that holds the same name and body (the file's copy of a preset is never the
    // same object as the one held in memory).
    static Change addSession (const KWSessionPreset& preset);
    static Change removeSession (const KWSessionPreset& preset);
    static Change addSequencer (const KWSequencerPreset& preset);
    static Change removeSequencer (const KWSequencerPreset& preset);
    /** Gives the file's copy of the preset the slot padIndex. */
    static Change setSequencerPadIndex (const KWSequencerPreset& preset, int padIndex);
    static Change addPads (const KWPadsPreset& preset);
    static Change removePads (const KWPadsPreset& preset);
    static Change addRhythm (const KWRhythmicPreset& preset);
    static Change removeRhythm (const KWRhythmicPreset& preset);

    //==============================================================================================
    // Journal entries for one save, delete or slot binding, and the change each stands for.
    using Operation = KWPresetsJournal::Entry::Operation;
    static KWPresetsJournal::Entry entry (Operation operation, const KWSessionPreset& preset);
    /** For a bind, padIndex is the slot given; the preset names the file's copy as it was. */
    static KWPresetsJournal::Entry entry (Operation operation, const KWSequencerPreset& preset, int padIndex = KWSequencerPreset::noPad);
    static KWPresetsJournal::Entry entry (Operation operation, const KWPadsPreset& preset);
    static KWPresetsJournal::Entry entry (Operation operation, const KWRhythmicPreset& preset);
    /** Nothing for an entry that names no section or holds no preset. */
    static Change changeFor (const KWPresetsJournal::Entry& entry);

    //==============================================================================================
    /** The file's element tree for the lists, recording merged when above 0. */
    static std::unique_ptr<juce::XmlElement> createTree (const Contents& contents, juce::int64 merged = 0);

    /** The file's text for the lists: what the XML writer writes for createTree(), put together
        from each preset's own piece of text, which is kept from one write to the next.
    */
    std::string createText (const Contents& contents, juce::int64 merged = 0) const;

    /** After the caller took over bodies of its own for the presets of the last update (equal
        ones, row by row), the lists kept of the file follow, so that the next update finds them
        by identity.
    */
    void adoptBodies (const Contents& adopted) const;

    /** True when both preset bodies are missing, are one object or hold equivalent XML. */
    static bool sameBody (const std::shared_ptr<juce::XmlElement>& a, const std::shared_ptr<juce::XmlElement>& b);

    /** The lists held in a parsed tree; the root's tag is not checked. When changed is given it
        is set when anything read had to be dropped or repaired (a preset without its body, a
        step out of range, a slot or step count that is not one), so that writing the lists
        back would not give the same presets.
    */
    static Contents readTree (const juce::XmlElement& root, bool* changed = nullptr);

    /** The text a rhythm's steps are saved as: "first;length;first;length..." */
    static juce::String stepsToString (const KWRhythmicPreset& rhythm);

    /** The rhythm read from a rhythmic "Preset" element; steps that do not fit a sequence of 64
        steps are dropped, a step count outside 1..64 reads as 32 when there are steps.
    */
    static KWRhythmicPreset readRhythm (const juce::XmlElement& preset, bool* changed = nullptr);

    /** The change that gives the file's copy of each of the presets that preset's slot, the k-th
        of several equal presets going to the k-th equal copy. Linear in the number of presets
        when names differ.
    */
    static Change setSequencerPadIndexes (const std::vector<KWSequencerPreset>& presets);

private:
    enum class Existing
    {
        none,
        presets,
        normalised,
        foreign,
        unreadable
    };

    /** The sections of the file, in the order written; the numbers index the lists kept per
        section.
    */
    enum class Section
    {
        sessions = 0,
        sequencers = 1,
        pads = 2,
        rhythms = 3
    };

    static constexpr int numSections = 4;

    Existing readExisting (Contents* contents, juce::MemoryBlock& bytes, bool quick = false, juce::int64* merged = nullptr) const;
    /** The lists of a file as the writer writes it, from its presets' pieces of text: a piece
        seen before is not parsed again. False when the text is laid out any other way.
    */
    bool readPieces (const juce::MemoryBlock& bytes, Contents& contents, juce::int64& merged) const;
    void rememberPiece (Section section, const std::string& text, const Contents& from, size_t index) const;
    Outcome writeLocked (const Change& change, Contents* merged, int lockTimeoutMs) const;

    /** A preset's text in the file, with the body it was made from (kept alive, so that its
        address names it), found by body, name and slot.
    */
    struct Piece
    {
        std::shared_ptr<juce::XmlElement> body;
        std::string text;
    };

    struct PieceKey
    {
        const juce::XmlElement* body;
        juce::String name;
        int padIndex;

        bool operator== (const PieceKey& other) const noexcept { return body == other.body && padIndex == other.padIndex && name == other.name; }
    };

    struct PieceHash
    {
        size_t operator() (const PieceKey& key) const noexcept
        {
            return std::hash<const void*>() (key.body) ^ (size_t) key.name.hashCode64() ^ ((size_t) key.padIndex << 17);
        }
    };

    using Pieces = std::unordered_map<PieceKey, Piece, PieceHash>;

    /** A preset read or written before, found by its text. */
    struct Known
    {
        std::string text;
        KWSessionPreset session;
        KWSequencerPreset sequencer;
        KWPadsPreset pads;
        KWRhythmicPreset rhythm;
    };

    using KnownTexts = std::unordered_map<std::string_view, std::shared_ptr<Known>>;

    juce::File file;

    // What this object wrote last, reused while the file holds the same bytes; and each preset's
    // text. Touched only under guard (and, for writes, the presets lock).
    mutable std::mutex guard;
    mutable KWPresetsCache cache;
    mutable Pieces pieces;
    mutable KnownTexts known[numSections];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsFile)
};
