#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <juce_core/juce_core.h>

#include "core/KWListener.h"
#include "core/KWSignal.h"
#include "processor/presets/KWPresetsChange.h"
#include "processor/presets/KWPresetsFile.h"
#include "processor/presets/KWPresetsJournal.h"
#include "processor/presets/KWPresetsStatus.h"

/** Everything of one instance's presets beside "presets.xml": its journal, the changes not even
    the journal could take, and the presets file with its lock, counter, cache and text. It
    offers a load, a save of changes and a retry, each answering one status.

    A load reads (and merges journals waiting beside the file) on the message thread, at
    construction, as the lists must be there when it ends. A save returns once its changes are on
    disk in the journal. Rewriting "presets.xml" (the
    merge of every journal, the copy of a damaged file kept aside, the read-back) runs on the
    store's own worker thread, one rewrite at a time; its outcome reaches onWritten on the
    message thread. A save made meanwhile is merged by the next rewrite, which starts once that
    outcome was delivered.

    Message thread, but for the worker, which touches only the presets file object (guarded by
    its own mutex) and the files on disk. Never the audio thread.
*/
class KWPresetsStore : public KWListener
{
public:
    /** What a rewrite of the file ended with. */
    struct Written
    {
        KWPresetsStatus status;
        /** The file was written: contents holds its lists, with this instance's changes that
            still wait for numbers applied, as they will be once merged.
        */
        bool fileWritten = false;
        KWPresetsContents contents;
    };

    /** How long a rewrite waits for the presets lock, off the message thread: long enough for
        another instance's rewrite of a small file, short enough to keep an instance's end
        bounded. A lock held longer is tried again later.
    */
    static constexpr int lockTimeoutMs = 100;
    /** The load, on the message thread, never waits for it. */
    static constexpr int loadLockTimeoutMs = 0;

    explicit KWPresetsStore (const juce::File& presetsFile);
    /** Ends the worker (a rewrite running is let finish) without delivering its outcome. */
    ~KWPresetsStore() override;

    /** The lists as the file and the journals beside it hold them, at construction: journals
        that wait beside the file are merged into it at once, unless another instance holds the
        lock (never waited for), and then read with the file. read: what the read has to say
        (written: nothing); mergedStatus, when the merge has something the user should know of.
    */
    KWPresetsContents load (KWPresetsStatus& read, std::optional<KWPresetsStatus>& mergedStatus);

    /** Appends the changes (after any that the journal could not take before) to the journal,
        then has the file rewritten off the thread. True once they are in the journal; false when
        even the journal could not take them: they are held here, and every rewrite applies them.
        No changes: a retry of what is unwritten.
    */
    bool save (const std::vector<KWPresetsChange>& changes);

    /** The last try before the instance ends: the changes go to the journal, and whatever is
        unwritten is merged here and now, waiting for the presets lock lockWaitMs at most.
    */
    void finish (const std::vector<KWPresetsChange>& changes, int lockWaitMs);

    /** True while changes of this instance are not in the presets file yet, and while a rewrite
        is on its way (without touching the disk).
    */
    bool holdsUnwrittenChanges() const;

    /** True while a rewrite runs, waits to run or its outcome has not reached onWritten. */
    bool isWriting() const noexcept { return inFlight || wanted; }

    /** True while any store of this process is writing (what a test waits for). */
    static bool anyWriting() noexcept;

    /** After the caller took over bodies of its own for the lists of a rewrite, the file's kept
        lists follow (on the worker, before any later rewrite), so that the next one finds them
        by identity.
    */
    void adoptBodies (KWPresetsContents adopted);

    /** Message thread: every rewrite's outcome, in order; the callback may take its lists. */
    std::function<void (Written&)> onWritten;

    const KWPresetsFile& getFile() const noexcept { return file; }

private:
    /** What the worker hands back of one rewrite. */
    struct Merged
    {
        KWPresetsFile::Outcome outcome;
        KWPresetsContents contents;
        size_t unjournaledApplied = 0;
    };

    /** Appends what is held and the entries; false (all of them held) when that failed. */
    bool journal (const std::vector<KWPresetsJournal::Entry>& entries);
    /** Starts a rewrite on the worker, with the held changes as they are now. */
    void startRewrite();
    /** On the worker: the merge itself. */
    static Merged rewrite (const KWPresetsFile& file, const std::vector<KWPresetsJournal::Entry>& held);
    /** Message thread: the rewrite's outcome to the caller, then the next rewrite if one is wanted. */
    void deliver();
    /** What a rewrite's outcome leaves: the held changes it wrote are let go. */
    Written settle (Merged merged);
    void post (std::function<void()> job);
    /** Keeps the count of writing stores in step with this one. */
    void recount() noexcept;
    void run();
    /** Drops the jobs not started and waits for the one running. */
    void stopWorker();

    juce::File presets;
    KWPresetsFile file;
    KWPresetsJournal changes;

    // Changes that not even the journal could take (a full disk), in order; while a rewrite
    // holds a copy of them, later changes join them here so that none is applied out of turn.
    std::vector<KWPresetsJournal::Entry> unjournaled;
    KWPresetsJournal::Appended lastAppend { true, true, false, {}, {}, {}, {} };
    bool inFlight = false, wanted = false, counted = false;

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::optional<Merged> merged;
    bool stopping = false;
    KWSignal rewritten;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsStore)
};
