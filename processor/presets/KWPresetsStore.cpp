#include "processor/presets/KWPresetsStore.h"

#include <algorithm>
#include <atomic>

#include "processor/presets/KWPresetsJournals.h"

namespace
{
std::atomic<int> writingStores { 0 };

/** The held changes as one change of the file's lists, in order. */
KWPresetsFile::Change heldChange (const std::vector<KWPresetsJournal::Entry>& held)
{
    if (held.empty())
        return {};

    return [held] (KWPresetsContents& c)
    {
        for (const auto& each : held)
            if (each.change.has_value())
                each.change->apply (c);
    };
}

std::vector<KWPresetsJournal::Entry> entriesOf (const std::vector<KWPresetsChange>& changes)
{
    std::vector<KWPresetsJournal::Entry> entries;

    for (const auto& change : changes)
        entries.push_back ({ change, 0, {} });

    return entries;
}

/** A merge at load says only what the user should know of: a lock or a counter that cannot be
    used, journals not read, a presets file that cannot be read, a damaged file kept aside.
*/
bool worthSayingAtLoad (const KWPresetsFile::Outcome& outcome)
{
    const auto worth = [] (KWPresetsStatus::Code code)
    {
        switch (code)
        {
            case KWPresetsStatus::Code::lockUnusable:
            case KWPresetsStatus::Code::counterUnusable:
            case KWPresetsStatus::Code::fileUnreadable:
            case KWPresetsStatus::Code::journalsUnreadable:
            case KWPresetsStatus::Code::fileKeptAside:
            case KWPresetsStatus::Code::changesKeptAside:
                return true;
            case KWPresetsStatus::Code::written:
            case KWPresetsStatus::Code::lockBusy:
            case KWPresetsStatus::Code::counterBusy:
            case KWPresetsStatus::Code::notARegularFile:
            case KWPresetsStatus::Code::notKeptAside:
            case KWPresetsStatus::Code::notJournaled:
            case KWPresetsStatus::Code::notWritten:
                break;
        }

        return false;
    };

    return worth (outcome.status.code) || std::any_of (outcome.notes.begin(), outcome.notes.end(), [&worth] (const KWPresetsStatus& note)
                                                       { return worth (note.code); });
}
} // namespace

KWPresetsStore::KWPresetsStore (const juce::File& presetsFile)
    : presets (presetsFile), file (presetsFile), changes (presetsFile)
{
    rewritten.connect (this, [this]
                       { deliver(); });
    worker = std::thread ([this]
                          { run(); });
}

KWPresetsStore::~KWPresetsStore()
{
    unbindAll();
    inFlight = wanted = false;
    recount();

    stopWorker();
}

void KWPresetsStore::stopWorker()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
        jobs.clear();
    }

    wake.notify_all();

    if (worker.joinable())
        worker.join();
}

//==================================================================================================
KWPresetsContents KWPresetsStore::load (KWPresetsStatus& read, std::optional<KWPresetsStatus>& mergedStatus)
{
    KWPresetsFile::ReadNote note;
    KWPresetsContents contents;

    // Changes that instances journaled and nobody merged yet are merged now; while another
    // instance holds the lock (or the counter) they are read from the journals, and merged later.
    if (KWPresetsJournals::findJournals (presets).isEmpty())
    {
        contents = file.readAndKeep (nullptr, nullptr, &note);
    }
    else
    {
        const auto outcome = file.update ({}, &contents, loadLockTimeoutMs);

        if (! outcome)
            contents = file.readWithJournals (nullptr, nullptr, &note);

        if (worthSayingAtLoad (outcome))
            mergedStatus = file.statusOf (outcome, lastAppend, holdsUnwrittenChanges());
    }

    read = file.statusOf (note);
    return contents;
}

bool KWPresetsStore::save (const std::vector<KWPresetsChange>& newChanges)
{
    const auto entries = entriesOf (newChanges);
    auto journaled = false;

    // A rewrite holds a copy of the changes held here: later ones wait behind them, in turn.
    if (inFlight && ! unjournaled.empty())
        unjournaled.insert (unjournaled.end(), entries.begin(), entries.end());
    else
        journaled = journal (entries);

    if (inFlight)
        wanted = true;
    else
        startRewrite();

    recount();
    return journaled;
}

void KWPresetsStore::finish (const std::vector<KWPresetsChange>& newChanges, int lockWaitMs)
{
    unbindAll();

    stopWorker();

    // A rewrite that ended meanwhile lets go of what it wrote; its outcome is told nobody.
    if (merged.has_value())
        settle (std::move (*merged));

    merged.reset();
    inFlight = wanted = false;
    recount();

    const auto entries = entriesOf (newChanges);

    if (! entries.empty() || ! unjournaled.empty())
        journal (entries);

    if (holdsUnwrittenChanges())
        file.update (heldChange (unjournaled), nullptr, lockWaitMs);
}

bool KWPresetsStore::holdsUnwrittenChanges() const
{
    // While a rewrite is on its way its outcome tells; the folder is not looked at meanwhile, as
    // the rename that ends the rewrite holds it and a listing would wait for the rename.
    return isWriting() || ! unjournaled.empty() || changes.holdsEntries();
}

void KWPresetsStore::adoptBodies (KWPresetsContents adopted)
{
    post ([this, taken = std::make_shared<KWPresetsContents> (std::move (adopted))]
          { file.adoptBodies (*taken); });
}

//==================================================================================================
bool KWPresetsStore::journal (const std::vector<KWPresetsJournal::Entry>& entries)
{
    auto all = unjournaled;
    all.insert (all.end(), entries.begin(), entries.end());
    lastAppend = changes.append (all);

    if (lastAppend)
    {
        unjournaled.clear();
        return true;
    }

    unjournaled = std::move (all);
    return false;
}

void KWPresetsStore::startRewrite()
{
    inFlight = true;
    post ([this, held = unjournaled]
          {
              auto result = rewrite (file, held);

              {
                  const std::lock_guard<std::mutex> guard (lock);
                  merged = std::move (result);
              }

              rewritten.emit(); });
}

KWPresetsStore::Merged KWPresetsStore::rewrite (const KWPresetsFile& file, const std::vector<KWPresetsJournal::Entry>& held)
{
    Merged result;
    result.unjournaledApplied = held.size();
    result.outcome = file.update (heldChange (held), &result.contents, lockTimeoutMs);
    return result;
}

void KWPresetsStore::deliver()
{
    std::optional<Merged> taken;

    {
        const std::lock_guard<std::mutex> guard (lock);
        std::swap (taken, merged);
    }

    if (! taken.has_value())
        return;

    inFlight = false;
    auto written = settle (std::move (*taken));

    if (onWritten)
        onWritten (written);

    if (wanted && ! inFlight)
    {
        wanted = false;
        startRewrite();
    }

    recount();
}

bool KWPresetsStore::anyWriting() noexcept
{
    return writingStores.load() > 0;
}

void KWPresetsStore::recount() noexcept
{
    if (counted != isWriting())
    {
        counted = isWriting();
        writingStores += counted ? 1 : -1;
    }
}

KWPresetsStore::Written KWPresetsStore::settle (Merged result)
{
    Written written;
    const auto& outcome = result.outcome;

    if (outcome.written())
    {
        // The held changes it applied are in the file now; later ones stay held.
        unjournaled.erase (unjournaled.begin(), unjournaled.begin() + (std::ptrdiff_t) juce::jmin (result.unjournaledApplied, unjournaled.size()));

        // The file may have been written without this instance's own changes (they wait for a
        // number): the lists show them all the same, as they will be once merged.
        if (lastAppend)
            for (const auto& each : changes.waitingEntries (outcome.record))
                if (each.change.has_value())
                    each.change->apply (result.contents);

        written.fileWritten = true;
        written.contents = std::move (result.contents);
    }

    written.status = file.statusOf (outcome, lastAppend, holdsUnwrittenChanges());
    return written;
}

//==================================================================================================
void KWPresetsStore::post (std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (stopping)
            return;

        jobs.push_back (std::move (job));
    }

    wake.notify_one();
}

void KWPresetsStore::run()
{
    for (;;)
    {
        std::function<void()> job;

        {
            std::unique_lock<std::mutex> guard (lock);
            wake.wait (guard, [this]
                       { return stopping || ! jobs.empty(); });

            if (stopping)
                return;

            job = std::move (jobs.front());
            jobs.pop_front();
        }

        job();
    }
}
