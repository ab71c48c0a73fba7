#include "processor/presets/KWPresetsFile.h"

#include <algorithm>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

#include "core/KWAtomicFile.h"
#include "core/KWFileBackup.h"
#include "processor/presets/KWPresetsCounter.h"
#include "processor/presets/KWPresetsJournals.h"
#include "processor/presets/KWPresetsLock.h"
#include "processor/presets/KWPresetsStatus.h"

namespace
{
/** Which file stands at a path, through links: none, or its device and inode. */
struct FileIdentity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;

    bool operator== (const FileIdentity& other) const noexcept
    {
        return exists == other.exists && (! exists || (device == other.device && inode == other.inode));
    }
};

FileIdentity identityOf (const juce::File& file)
{
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return { true, info.st_dev, info.st_ino };
}

std::mutex& hookLock()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void (KWPresetsFile::MergeStep)>& stepHook()
{
    static std::function<void (KWPresetsFile::MergeStep)> hook;
    return hook;
}

void reach (KWPresetsFile::MergeStep step)
{
    std::function<void (KWPresetsFile::MergeStep)> hook;

    {
        const std::lock_guard<std::mutex> lock (hookLock());
        hook = stepHook();
    }

    if (hook)
        hook (step);
}

/** True for an empty regular file at the name itself (never through a link). */
bool isEmptyFile (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && info.st_size == 0;
}

/** A journal claimed empty holds nothing to merge: it never outlives a merge that could not
    write, or every retry on a full disk could leave one more.
*/
void removeEmptyClaimed (const std::vector<KWPresetsJournals::Claimed>& journals)
{
    for (const auto& journal : journals)
        if (! journal.unreadable && ! journal.peeked && journal.entries.empty() && isEmptyFile (journal.file))
            ::unlink (journal.file.getFullPathName().toRawUTF8());
}

bool isEmpty (const KWPresetsFile::Contents& contents) noexcept
{
    return contents.sessions.empty() && contents.sequencers.empty() && contents.pads.empty() && contents.rhythms.empty();
}

/** What the outcome tells of a claim: whether the counter was busy or unusable, the journals not
    read whole, the first that is not a regular file, the first copy of one holding damage (unless
    a copy was kept already).
*/
/** The counter's status after a claim: written when it could be used. */
KWPresetsStatus counterStatus (const juce::File& presets, const KWPresetsCounter::Outcome& counter)
{
    if (counter)
        return {};

    if (counter.status == KWPresetsCounter::Status::busy)
        return { KWPresetsStatus::Code::counterBusy, {}, {} };

    return { KWPresetsStatus::Code::counterUnusable, KWPresetsCounter::fileFor (presets).getFileName(), counter.reason };
}

void noteClaim (const juce::File& presets, const KWPresetsCounter::Outcome& counter, const std::vector<KWPresetsJournals::Claimed>& journals, KWPresetsFile::Outcome& outcome)
{
    using Code = KWPresetsStatus::Code;

    if (const auto status = counterStatus (presets, counter); status.code != Code::written)
        outcome.notes.push_back (status);

    for (const auto& journal : journals)
    {
        if (journal.unreadable || journal.damaged)
            outcome.notes.push_back ({ Code::journalsUnreadable, journal.file.getFileName(), {} });

        if (journal.notAFile)
            outcome.notes.push_back ({ Code::notARegularFile, journal.file.getFileName(), {} });

        // Its bytes were kept aside as the newest copy of its name.
        if (journal.damaged && ! journal.unreadable)
            outcome.notes.push_back ({ Code::changesKeptAside, KWFileBackup::findBackups (journal.file).getFirst().getFileName(), {} });
    }
}

/** Replaces the file with the bytes, unless at the last moment before the rename the lock file
    is no longer the one held or the presets file no longer the one read (lostBeforeReplace is then set).
*/
KWAtomicFile::Result replaceWhileHeld (const juce::File& file, const std::string& bytesToWrite, const KWPresetsLock& presetsLock, const FileIdentity& readIdentity, bool& lostBeforeReplace)
{
    // Checked at the last moment before the file is replaced, since the write itself takes a
    // while in a large library: the lock file removed or replaced meanwhile, or the presets file
    // replaced, means that someone else may hold the lock now at its path.
    const auto lostLock = [&file, &presetsLock, &readIdentity]() -> juce::String
    {
        if (! presetsLock.isStillAtPath (KWPresetsLock::fileFor (file)))
            return "The presets lock was replaced while it was held.";

        if (! (identityOf (file) == readIdentity))
            return "The presets file was replaced while the lock was held.";

        return {};
    };

    return KWAtomicFile::write (file,
                                bytesToWrite.data(),
                                bytesToWrite.size(),
                                [&lostLock, &lostBeforeReplace]
                                {
                                    auto lost = lostLock();
                                    lostBeforeReplace = lost.isNotEmpty();
                                    return lost;
                                });
}

/** Replaces the file with the merged bytes while the lock and the file read are still the ones
    held (else the outcome says the lock busy, and nothing is written); then lets go of the
    journals claimed, once the file holds them, or of those claimed empty when it does not.
*/
void replaceAndRelease (const juce::File& file,
                        const std::string& bytesToWrite,
                        const KWPresetsLock& presetsLock,
                        const FileIdentity& readIdentity,
                        const std::vector<KWPresetsJournals::Claimed>& journals,
                        KWPresetsFile::Outcome& outcome)
{
    bool lostBeforeReplace = false;
    const auto written = replaceWhileHeld (file, bytesToWrite, presetsLock, readIdentity, lostBeforeReplace);
    outcome.error = written.error;

    if (lostBeforeReplace)
        outcome.status = { KWPresetsStatus::Code::lockBusy, {}, {} };
    else if (! written.ok)
        outcome.status = { KWPresetsStatus::Code::notWritten, file.getFileName(), written.reason };

    if (! written.ok)
    {
        removeEmptyClaimed (journals);
        return;
    }

    reach (KWPresetsFile::MergeStep::renamed);
    KWPresetsJournals::removeClaimed (journals, []
                                      { reach (KWPresetsFile::MergeStep::removedOneJournal); });
}

/** The journals' changes in the order a merge applies them, then the caller's. */
void applyInTurn (const std::vector<KWPresetsJournal::Entry>& entries, const KWPresetsFile::Change& change, KWPresetsContents& contents)
{
    for (const auto& each : entries)
        if (each.change.has_value())
            each.change->apply (contents);

    if (change)
        change (contents);
}

KWPresetsFile::Outcome failure (const KWPresetsStatus& status, const juce::String& message)
{
    KWPresetsFile::Outcome outcome;
    outcome.status = status;
    outcome.error = message;
    return outcome;
}
/** A copy kept aside ("<name>.bak", "<name>2.bak"...) of a journal, or of the presets file. */
KWPresetsStatus::Code keptCode (const juce::File& presets, const juce::String& copyName)
{
    const auto of = copyName.dropLastCharacters (4).trimCharactersAtEnd ("0123456789");
    return KWPresetsJournals::isJournalName (presets, of) ? KWPresetsStatus::Code::changesKeptAside : KWPresetsStatus::Code::fileKeptAside;
}
} // namespace

//==================================================================================================
const KWPresetsStatus* KWPresetsFile::Outcome::firstNote (KWPresetsStatus::Code code) const noexcept
{
    for (const auto& note : notes)
        if (note.code == code)
            return &note;

    return nullptr;
}

//==================================================================================================
juce::File KWPresetsFile::getDefaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kestrelwave")
        .getChildFile ("Tonewisp")
        .getChildFile ("presets.xml");
}

KWPresetsFile::KWPresetsFile (const juce::File& fileToUse)
    : file (fileToUse) {}

void KWPresetsFile::setMergeStepHookForTesting (std::function<void (MergeStep)> hook)
{
    const std::lock_guard<std::mutex> lock (hookLock());
    stepHook() = std::move (hook);
}

KWPresetsFile::Contents KWPresetsFile::read() const
{
    Contents contents;
    juce::MemoryBlock bytes;

    // A text of its own: this reader shares nothing with the writers.
    if (readExisting (&contents, bytes) == Existing::foreign && isEmpty (contents))
        contents = KWPresetsText().salvage (bytes);

    return contents;
}

KWPresetsFile::Contents KWPresetsFile::readAndKeep (juce::String* unreadable, Kept* kept, ReadNote* note) const
{
    juce::int64 merged = 0;
    return readKept (merged, unreadable, kept, note);
}

KWPresetsFile::Contents KWPresetsFile::readWithJournals (juce::String* unreadable, Kept* kept, ReadNote* note) const
{
    juce::int64 merged = 0;
    auto contents = readKept (merged, unreadable, kept, note);

    for (const auto& each : KWPresetsJournals::peekAll (file, merged))
        if (const auto change = KWPresetsChanges::changeFor (each))
            change (contents);

    return contents;
}

KWPresetsFile::Contents KWPresetsFile::readKept (juce::int64& merged, juce::String* unreadable, Kept* kept, ReadNote* note) const
{
    const std::lock_guard<std::mutex> lock (guard);
    Contents contents;
    juce::MemoryBlock bytes;
    juce::String reason;

    // Kept with the very bytes read: the next update reuses the lists (and each preset's text)
    // only if the file still holds them, so the first save after a start reads nothing again.
    const auto existing = readExisting (&contents, bytes, true, &merged, &reason);

    if (existing == Existing::presets)
        cache.keep (bytes.getData(), bytes.getSize(), contents, merged);
    else
        cache.forget();

    // A file that does not parse is kept aside at once, before anyone replaces it, and shows
    // whatever presets it still holds whole.
    Kept keptNow;

    if (existing == Existing::foreign)
    {
        if (isEmpty (contents))
            contents = text.salvage (bytes);

        keptNow = keepAside (file, bytes);
    }

    if (kept != nullptr)
        *kept = keptNow;

    if (unreadable != nullptr)
        *unreadable = existing == Existing::unreadable ? unreadableError (reason) : juce::String();

    if (note != nullptr)
        *note = { existing == Existing::unreadable, existing == Existing::unreadable ? reason : juce::String(), keptNow };

    return contents;
}

KWPresetsFile::Outcome KWPresetsFile::update (const Change& change, Contents* merged, int lockTimeoutMs) const
{
    const std::lock_guard<std::mutex> lock (guard);

    for (int attempt = 0;; ++attempt)
    {
        // Without the lock nothing is written: the caller keeps the change and tries again. A
        // lock taken again after its file was replaced is not waited for twice.
        const KWPresetsLock presetsLock (file, attempt == 0 ? lockTimeoutMs : 0);

        if (presetsLock.getStatus() == KWPresetsLock::Status::busy)
            return failure ({ KWPresetsStatus::Code::lockBusy, {}, {} }, "Another instance is saving presets.");

        if (! presetsLock.isHeld())
            return failure ({ KWPresetsStatus::Code::lockUnusable, KWPresetsLock::fileFor (file).getFileName(), presetsLock.getReason() },
                            "The presets file was not written: " + presetsLock.getError());

        auto outcome = mergeLocked (change, merged, presetsLock);

        // Busy only when the lock file was removed or replaced while held: whoever locks the file
        // now at its path may be writing too. Nothing was written; the merge starts again under
        // that lock.
        if (outcome.status.code != KWPresetsStatus::Code::lockBusy || attempt >= 2)
            return outcome;
    }
}

KWPresetsFile::Outcome KWPresetsFile::mergeLocked (const Change& change, Contents* merged, const KWPresetsLock& presetsLock) const
{
    Contents contents;
    juce::MemoryBlock bytes;
    juce::int64 record = 0;
    juce::String reason;
    // The file as it was read: one that another holder put in its place meanwhile is never
    // replaced by what was merged from this one.
    const auto readIdentity = identityOf (file);
    const auto existing = readForMerge (bytes, contents, record, reason);

    if (existing == Existing::unreadable)
        return failure ({ KWPresetsStatus::Code::fileUnreadable, file.getFileName(), reason }, unreadableError (reason));

    // What the reader could not take as it stands is kept before it is replaced; if it cannot be
    // kept, it stays.
    Kept keptAside;

    if (existing == Existing::foreign || existing == Existing::normalised)
        if (keptAside = keepAside (file, bytes); keptAside.error.isNotEmpty())
            return failure ({ KWPresetsStatus::Code::notKeptAside, file.getFileName(), keptAside.reason },
                            "The presets file could not be kept aside before it is replaced: " + keptAside.error);

    // Every instance's journaled changes not merged yet, in the order they were made, then this
    // one; the journals go once the file holds them and records their numbers.
    KWPresetsCounter::Outcome counter;
    auto journals = KWPresetsJournals::claimAll (file, record, &counter);
    reach (MergeStep::claimed);

    Outcome outcome;

    if (keptAside.name.isNotEmpty())
        outcome.notes.push_back ({ KWPresetsStatus::Code::fileKeptAside, keptAside.name, {} });

    noteClaim (file, counter, journals, outcome);

    // Without the counter, changes that wait for numbers stay where they are: a write with
    // nothing else to merge would only hide that they wait. Nor is the record taken past a
    // number not seen: an instance that holds the counter may be making the journal for it.
    auto entries = KWPresetsJournals::inOrder (journals, record);
    const auto newRecord = counter ? KWPresetsJournals::highestNumber (journals, record)
                                   : KWPresetsJournals::keepToNumbersInTurn (journals, entries, record);

    if (! counter && ! change && entries.empty())
    {
        outcome.status = counterStatus (file, counter);
        outcome.error = counter.status == KWPresetsCounter::Status::busy ? "The presets counter is busy." : counter.error;
        outcome.record = record;
        return outcome;
    }

    applyInTurn (entries, change, contents);
    auto bytesToWrite = text.createText (contents, newRecord);

    if (merged != nullptr)
        *merged = contents;

    outcome.record = newRecord;

    replaceAndRelease (file, bytesToWrite, presetsLock, readIdentity, journals, outcome);

    if (outcome.written())
        cache.keep (bytesToWrite.data(), bytesToWrite.size(), contents, newRecord);

    return outcome;
}

KWPresetsFile::Existing KWPresetsFile::readForMerge (juce::MemoryBlock& bytes, Contents& contents, juce::int64& record, juce::String& reason) const
{
    auto existing = Existing::presets;
    const auto status = KWAtomicFile::read (file, bytes, &reason);

    // The lists this object wrote last, while the file holds the very bytes it wrote.
    if (status != KWAtomicFile::ReadStatus::read || ! cache.find (bytes.getData(), bytes.getSize(), contents, record))
        existing = readExisting (&contents, bytes, true, &record, &reason);

    if (existing == Existing::foreign)
        recoverKnown (bytes, contents, record);

    cache.forget();
    return existing;
}

void KWPresetsFile::recoverKnown (const juce::MemoryBlock& bytes, Contents& contents, juce::int64& record) const
{
    juce::int64 salvagedRecord = 0;
    auto salvaged = text.salvage (bytes, &salvagedRecord);

    if (! cache.recover (salvaged, contents, record) && isEmpty (contents))
        contents = std::move (salvaged);

    // Changes the damaged copy records as merged are never applied again.
    record = juce::jmax (record, salvagedRecord);
}

KWPresetsFile::Existing KWPresetsFile::readExisting (Contents* contents, juce::MemoryBlock& bytes, bool quick, juce::int64* merged, juce::String* reason) const
{
    if (merged != nullptr)
        *merged = 0;

    const auto status = KWAtomicFile::read (file, bytes, reason);

    if (status == KWAtomicFile::ReadStatus::absent)
        return Existing::none;

    if (status != KWAtomicFile::ReadStatus::read)
        return Existing::unreadable;

    return text.read (bytes, contents, merged, quick);
}

KWPresetsFile::Kept KWPresetsFile::keepAside (const juce::File& of, const juce::MemoryBlock& bytes)
{
    if (const auto kept = KWFileBackup::keepBytesAside (of, bytes); ! kept)
        return { {}, kept.error, kept.reason };

    // Equal bytes are not copied twice: the newest copy holds them either way.
    const auto newest = KWFileBackup::findBackups (of);
    return { newest.isEmpty() ? juce::String() : newest.getFirst().getFileName(), {}, {} };
}

juce::String KWPresetsFile::unreadableError (const juce::String& reason) const
{
    return "The presets file \"" + file.getFileName() + "\" cannot be read" + (reason.isNotEmpty() ? ": " + reason : juce::String());
}

void KWPresetsFile::adoptBodies (const Contents& adopted) const
{
    const std::lock_guard<std::mutex> lock (guard);
    text.adoptBodies (cache.getContents(), adopted);
}

//==================================================================================================
KWPresetsStatus KWPresetsFile::statusOf (const Outcome& outcome, const KWPresetsJournal::Appended& lastAppend, bool unwritten) const
{
    using Code = KWPresetsStatus::Code;

    if (! lastAppend)
        return { Code::notJournaled, {}, lastAppend.reason };

    if (outcome.written() && ! unwritten)
    {
        // The first copy kept aside, then a name holding no regular file, then journals not read.
        for (const auto& note : outcome.notes)
            if (note.code == Code::fileKeptAside || note.code == Code::changesKeptAside)
                return note;

        if (const auto* planted = outcome.firstNote (Code::notARegularFile))
            return *planted;

        return { outcome.firstNote (Code::journalsUnreadable) != nullptr ? Code::journalsUnreadable : Code::written, {}, {} };
    }

    // Never written without the lock; what cannot be used is said before what is busy.
    if (outcome.status.code == Code::lockUnusable)
        return outcome.status;

    if (lastAppend.counterError.isNotEmpty())
        return { Code::counterUnusable, KWPresetsCounter::fileFor (file).getFileName(), lastAppend.counterReason };

    if (outcome.status.code == Code::counterUnusable)
        return outcome.status;

    if (const auto* counter = outcome.firstNote (Code::counterUnusable))
        return *counter;

    if (outcome.status.code == Code::fileUnreadable || outcome.status.code == Code::lockBusy)
        return outcome.status;

    // Written without this instance's changes: they wait for numbers.
    if (lastAppend.counterBusy || outcome.status.code == Code::counterBusy || outcome.written())
        return { Code::counterBusy, {}, {} };

    return { Code::notWritten, {}, outcome.status.reason };
}

KWPresetsStatus KWPresetsFile::statusOf (const ReadNote& note) const
{
    if (note.unreadable)
        return { KWPresetsStatus::Code::fileUnreadable, file.getFileName(), note.reason };

    if (note.kept.name.isNotEmpty())
        return { keptCode (file, note.kept.name), note.kept.name, {} };

    if (note.kept.error.isNotEmpty())
        return { KWPresetsStatus::Code::notKeptAside, file.getFileName(), note.kept.reason };

    return {};
}
