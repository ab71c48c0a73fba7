#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include <juce_core/juce_core.h>

#include "core/KWListener.h"
#include "core/KWPreparedRhythm.h"
#include "core/KWRhythmicPreset.h"
#include "core/KWSignal.h"
#include "core/KWValue.h"
#include "processor/presets/KWPadsPreset.h"
#include "processor/presets/KWPresetEquality.h"
#include "processor/presets/KWPresetsFile.h"
#include "processor/presets/KWPresetsJournal.h"
#include "processor/presets/KWPresetsOwner.h"
#include "processor/presets/KWPresetsStatusLine.h"
#include "processor/presets/KWPresetsStore.h"
#include "processor/presets/KWSequencerPreset.h"
#include "processor/presets/KWSequencerPresetContents.h"
#include "processor/presets/KWSessionPreset.h"

class KWSequencerModel;

/** The user's presets of one instance: session, sequencer, pads and rhythmic presets in
    observable lists; creating them from the current model, applying them back, deleting them.

    The presets file is shared by every instance. Each save, delete or slot binding is a change
    (KWPresetsChange) made to the lists here at once and given to the store (KWPresetsStore): it
    goes to this instance's journal beside the file, written without the presets lock, before the
    call returns, and then into the file by one locked re-read-change-write off the message
    thread that merges every instance's journal: presets that another instance saved are never
    erased, and a change is never lost however long another instance holds the lock or however
    this one ends. The lists are then refreshed from what was written, on the message thread. The
    file is read at construction; a load writes it only to merge journals that are still beside
    it, off the message thread.

    It knows nothing of the interface: the panels that show the lists own the list models of their
    list boxes, which reach the lists, the signal and the operations here.

    Message thread, except where a method says otherwise. Rows passed in are checked: a row that
    no longer exists does nothing.
*/
class KWPresetsManager : public KWListener
{
public:
    /** Number of factory rhythms; user rhythm i is selected by rhythmicPreset 18 + i. */
    static constexpr int numFactoryRhythms = 18;
    static constexpr int numSlots = KWSequencerPreset::noPad;

    /** Message thread. Builds the lists and reads the presets file into them. */
    explicit KWPresetsManager (KWPresetsOwner& owner, const juce::File& file = KWPresetsFile::getDefaultFile());
    ~KWPresetsManager() override;

    //==============================================================================================
    KWValue<std::vector<KWSessionPreset>> sessionPresets;
    KWValue<std::vector<KWSequencerPreset>> sequencerPresets;
    KWValue<std::vector<KWPadsPreset>> padsPresets;
    /** The user rhythms, selected by the sequencer's rhythmicPreset 18 + row. */
    KWValue<std::vector<KWRhythmicPreset>> rhythmicPresets;

    /** Emitted by the pads panel's "Save"; the presets panel listens. */
    KWSignal padsSaveRequested;

    /** One short line saying why the last change could not be written to the presets file,
        naming the cause (the lock, the counter, the presets file, the disk), empty once it was
        (or another instance merged this one's journal) but for the copy a damaged presets file
        or journal was last kept aside as, which it names from then on (KWPresetsStatusLine). The change itself is kept, in the
        journal (in memory only while even the journal cannot be written), and every failed
        write is tried again by itself: every retryIntervalMs while a lock is busy, said only
        after busyRetries tries, every slowRetryIntervalMs once it lasts or something cannot be
        used. It also says that some changes could not be read while journals that cannot be
        read are held beside the file, and names anything at a journal's name that is not a
        regular file.
    */
    KWValue<juce::String> saveError;

    /** The list the change belongs to that saveError is about (a List). */
    KWValue<int> saveErrorList;

    enum List
    {
        sessionList,
        sequencerList,
        padsList,
        rhythmList
    };

    /** How long a rewrite (off the message thread) waits for the presets lock: one that finds
        it busy longer ends and the change waits in the journal for the next try. The message
        thread never waits for it.
    */
    static constexpr int saveLockTimeoutMs = KWPresetsStore::lockTimeoutMs;
    static constexpr int loadLockTimeoutMs = KWPresetsStore::loadLockTimeoutMs;
    /** How long the destructor waits for it: with the merge, the host's thread waits well under
        a second. Whatever is still unwritten then stays in the journal for the next instance.
    */
    static constexpr int endLockTimeoutMs = 500;
    /** Pause before a save that found the file locked is tried again. */
    static constexpr int retryIntervalMs = 200;
    /** Tries after which a file still locked is said to be so; later tries come more slowly, as
        do those after a lock that could not be used at all.
    */
    static constexpr int busyRetries = KWPresetsStatusLine::busyRetries;
    static constexpr int slowRetryIntervalMs = 1000;

    KWPresetsOwner& owner;
    const juce::File presetsFile;

    //==============================================================================================
    /** True while changes this instance made are not yet in the presets file (in its journal,
        or in memory when even the journal could not take them).
    */
    bool holdsUnwrittenChanges() const;

    /** Replaces the four lists with the presets file's. Called by the constructor. */
    void load();

    /** Saves this instance's slot bindings of sequencer presets, with any change an earlier
        failed write left: they go to the journal at once, and the file is rewritten off the
        message thread (the lists follow what was written once that is done). Returns whether
        they are on disk in the journal; false when even the journal could not take them (they
        are held in memory and tried again).
    */
    bool save();

    /** True while a rewrite of the presets file runs or its outcome has not reached the lists
        and the status line yet.
    */
    bool isWriting() const noexcept;

    /** Appends a preset of the whole current state and saves. */
    void saveSessionPreset (const juce::String& name);
    /** Applies a session preset through the owner's loadState; records no undo step. */
    void loadSessionPreset (int index);
    void deleteSessionPreset (int index);

    /** Appends a preset of the current sequencer on the slot padIndex (0..15, 16 none; others read
        as none), marks it the loaded one and saves.
    */
    void saveSequencerPreset (const juce::String& name, int padIndex);
    /** The decoded preset; the defaults of an empty body for a row that does not exist. Any thread
        that may allocate.
    */
    KWSequencerPresetContents readSequencerPreset (int index) const;
    /** Marks the preset loaded and applies it to the sequencer; records no undo step. */
    void loadSequencerPreset (int index);
    /** Loads every preset on the slot, in list order; the last one's values remain.
        On the message thread this is loadSequencerPreset for each; on a deferring thread or any
        other (the "Load Preset" actions on the audio thread) it applies the slot's contents,
        prepared when the lists last changed, and never allocates; the loaded mark follows on the
        message thread.
    */
    void loadSequencerPresetForPad (int padIndex);
    void deleteSequencerPreset (int index);
    /** Binds sequencer preset index to the slot padIndex (0..15, 16 none; others read as none)
        and saves; the slot it already has does nothing.
    */
    void setSequencerPadIndex (int index, int padIndex);

    /** Appends a preset of the pad chords and the latch switch, then saves. */
    void savePadsPreset (const juce::String& name);
    /** Applies a pads preset; records no undo step. */
    void loadPadsPreset (int index);
    void deletePadsPreset (int index);

    /** Appends a user rhythm derived from the chords of both patterns, selects it and saves. */
    void saveRhythmicPreset (const juce::String& name);
    /** Removes a user rhythm and saves. The caller moves rhythmicPreset first, to the position it
        should have once the row is gone; a selection left without its rhythm becomes 0.
    */
    void deleteRhythmicPreset (int userIndex);

    /** A copy of the rhythm rhythmicPreset index selects; "RANDOM" (0) for an index naming no
        rhythm. Any thread that may allocate.
    */
    KWRhythmicPreset getRhythmicPreset (int index) const;

    /** The same rhythm in its fixed-capacity form; false (and "RANDOM") for an index naming no
        rhythm. Any thread, the audio thread included: never allocates, takes only a spin lock.
    */
    bool getPreparedRhythm (int index, KWPreparedRhythm& out) const noexcept;

    /** Number of user rhythms at this moment (a copy of the list taken under its lock). */
    int getNumUserRhythms() const;

    /** Index below 18, compared as unsigned. */
    static bool isFactoryRhythmicPreset (int index) noexcept { return (unsigned) index < (unsigned) numFactoryRhythms; }

    //==============================================================================================
    /** The rhythm that both patterns outline: a slot at every chord boundary that some chord
        covers, lasting to the next boundary. Slots that cannot start within 64 steps are left
        out and lengths end at step 64, as the presets file would read them.
    */
    static KWRhythmicPreset deriveRhythm (const juce::String& name, const KWChordList64& robot, const KWChordList64& human, int steps);

    /** Stores a decoded sequencer preset into the sequencer, each value with the notify flag only,
        and rhythmicPreset when it is given (-1 keeps the current rhythm). Any thread; never
        allocates.
    */
    static void applySequencer (KWSequencerModel& sequencer, const KWSequencerPresetContents& contents, int rhythmicPreset) noexcept;

private:
    /** What the audio thread applies for one slot: the last preset on it, with the rhythm that
        applying every preset of the slot in turn would leave (-1: keep the current one).
    */
    struct PreparedSlot
    {
        bool hasPreset = false;
        int rhythmicPreset = -1;
        const juce::XmlElement* body = nullptr;
        KWSequencerPresetContents contents;
    };

    struct Prepared
    {
        std::array<PreparedSlot, numSlots> slots;
        std::vector<std::shared_ptr<juce::XmlElement>> bodies;
        std::vector<KWPreparedRhythm> userRhythms;
    };

    /** The change goes to the journal and the file, and the lists show it: what was written, or
        this instance's own records with the change when the file could not be written. A
        sequencer preset added is marked loaded; the rhythm selection follows its rhythm (a new
        one, newRhythm, is selected; deletedRhythm is the user row going away).
    */
    bool commit (int list, const KWPresetsChange* change, const KWRhythmicPreset* newRhythm = nullptr, int deletedRhythm = -1);
    /** A rewrite's outcome, on the message thread: the lists follow what was written, and the
        status line says how it went.
    */
    void showWritten (KWPresetsStore::Written& outcome);

    /** The user rhythm selected, as it stands once the row deletedRhythm is gone. */
    struct RhythmSelection
    {
        int index = 0;
        std::unique_ptr<KWRhythmicPreset> rhythm;
        bool lost = false;
    };

    RhythmSelection selectionWithout (int deletedRhythm) const;
    /** Shows what was written, its presets keeping the bodies of the ones held in local. */
    void show (KWPresetsFile::Contents contents, const KWPresetsFile::Contents& local);
    /** Shows this instance's own lists with its change; savedSequence (if any) is marked loaded. */
    void showOwn (KWPresetsFile::Contents own, const juce::XmlElement* savedSequence);
    void setLists (const KWPresetsFile::Contents& contents);
    void followRhythmSelection (const RhythmSelection& selection, const KWRhythmicPreset* newRhythm);
    /** Bindings for the slots chosen since the file last saw them. */
    std::vector<KWPresetsChange> slotBindings();
    void rememberSlots (const std::vector<KWSequencerPreset>& list);
    /** Says why the last write left changes unwritten (or clears the line), and schedules the
        next try for whatever is still unwritten.
    */
    void report (const KWPresetsStatus& status);
    void prepare();
    void markLoaded (const juce::XmlElement* body);
    void applyPendingLoadedMark();

    static KWPreparedRhythm prepareRhythm (const KWRhythmicPreset& rhythm) noexcept;

    struct RetryTimer : public juce::Timer
    {
        explicit RetryTimer (KWPresetsManager& o)
            : owner (o) {}
        void timerCallback() override;
        KWPresetsManager& owner;
    };

    KWPresetsStore store;
    // The slot of each sequencer preset (by body) as the file has it, or will once the journal
    // is merged: what a slot chosen in the list is compared with.
    std::unordered_map<const juce::XmlElement*, int> fileSlots;
    RetryTimer retryTimer;
    KWPresetsStatusLine statusLine;

    // Built on the message thread whenever a list changes; the audio thread copies from it under
    // the spin lock, which is held only for that copy or a pointer swap.
    std::unique_ptr<Prepared> prepared;
    mutable juce::SpinLock preparedLock;

    // The loaded mark of a preset applied off the message thread, set on the message thread.
    std::atomic<const juce::XmlElement*> pendingLoaded { nullptr };
    KWSignal loadedMarkPending;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsManager)
};
