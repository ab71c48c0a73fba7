#include "processor/presets/KWPresetsJournal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unordered_set>

#include <sys/file.h>
#include <unistd.h>

#include "core/KWFileIdentity.h"
#include "core/KWRegularFile.h"
#include "processor/presets/KWPresetsCounter.h"
#include "processor/presets/KWPresetsJournalCodec.h"
#include "processor/presets/KWPresetsJournals.h"
#include "processor/presets/KWPresetsStatus.h"

namespace
{
/** An exclusive flock of the descriptor, waited for a few milliseconds at most. */
bool lockBriefly (int fd)
{
    for (int tries = 0; tries < 5; ++tries)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            return true;

        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return false;
}

juce::String uniqueId()
{
    static std::atomic<unsigned int> counter { 0 };
    return juce::String ((int) ::getpid()) + "-" + juce::String (counter.fetch_add (1) + 1) + "-"
           + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
}
} // namespace

//==================================================================================================
KWPresetsJournal::KWPresetsJournal (const juce::File& presetsFile)
    : presets (presetsFile), file (KWPresetsJournals::openJournalFor (presetsFile, uniqueId()))
{
    stems.add (file.getFileNameWithoutExtension() + ".");
}

void KWPresetsJournal::renew()
{
    file = KWPresetsJournals::openJournalFor (presets, uniqueId());
    stems.add (file.getFileNameWithoutExtension() + ".");
    waitingAt = {};
}

bool KWPresetsJournal::isOwn (const juce::File& journal) const
{
    if (journal == file)
        return true;

    for (const auto& stem : stems)
        if (journal.getFileName().startsWith (stem) && ! KWPresetsJournals::isHeld (journal))
            return true;

    return false;
}

KWPresetsJournal::Appended KWPresetsJournal::append (const std::vector<Entry>& entries, int counterTimeoutMs)
{
    Appended appended;

    if (entries.empty())
    {
        appended.written = true;
        return appended;
    }

    if (const auto created = KWAtomicFile::createFolder (file.getParentDirectory()); ! created)
    {
        appended.error = created.error;
        appended.reason = created.reason;
        return appended;
    }

    // Entries waiting for numbers are numbered by a merger in the order this journal holds them:
    // while some wait here, the ones after them wait too, so that they keep their order.
    if (waitingAt.exists() && ! waitingAt.isAt (file))
        waitingAt = {};

    if (! waitingAt.exists())
    {
        // Numbered and written under the counter lock.
        const auto numbered = KWPresetsJournals::counterFor (presets).take (
            (int) entries.size(), [&] (juce::int64 first)
            { return writeFrames (entries, first); },
            counterTimeoutMs);

        if (numbered)
        {
            appended.written = appended.numbered = true;
            return appended;
        }

        if (numbered.status == KWPresetsCounter::Status::failed)
        {
            appended.error = numbered.error;
            appended.reason = numbered.reason;
            return appended;
        }

        // The counter is busy or cannot be used: the change is written now all the same, to be
        // numbered by the next merger that has the counter.
        appended.counterBusy = numbered.status == KWPresetsCounter::Status::busy;
        appended.counterError = numbered.status == KWPresetsCounter::Status::unusable ? numbered.error : juce::String();
        appended.counterReason = numbered.status == KWPresetsCounter::Status::unusable ? numbered.reason : juce::String();
    }

    if (const auto written = writeFrames (entries, 0); ! written)
    {
        appended.error = written.error;
        appended.reason = written.reason;
        return appended;
    }

    waitingAt = KWFileIdentity::atPath (file);
    appended.written = true;
    return appended;
}

KWAtomicFile::Result KWPresetsJournal::writeFrames (const std::vector<Entry>& entries, juce::int64 first)
{
    juce::MemoryBlock bytes;
    auto number = first;

    for (auto entry : entries)
    {
        entry.number = first > 0 ? number++ : 0;
        const auto frame = KWPresetsJournalCodec::encode (entry);
        bytes.append (frame.getData(), frame.getSize());
    }

    const auto folder = file.getParentDirectory();

    for (int attempt = 0; attempt < 8; ++attempt)
    {
        // Never through a link, never waiting on a fifo planted at the name.
        auto opened = KWRegularFile::open (file, KWRegularFile::appending | KWRegularFile::creating, KWRegularFile::Links::refuse);

        // A folder that cannot be written is said as it is (permission, a read-only file system,
        // no space); only a link, a folder, a fifo or a device at the name takes it.
        if (opened.getStatus() == KWRegularFile::Status::failed || opened.getStatus() == KWRegularFile::Status::absent)
            return KWAtomicFile::Result::failure ("Cannot write", file, opened.getError() != 0 ? opened.getError() : ENOENT);

        if (! opened)
        {
            // A new journal of a new name takes the entries; the old name is left alone.
            renew();
            continue;
        }

        const auto fd = opened.release();
        const auto before = KWFileIdentity::ofDescriptor (fd);
        const auto sizeBefore = ::lseek (fd, 0, SEEK_END);

        // A merger takes a journal over under its flock, and the entries go to the file that is
        // still at the journal's name: never into one a merger has read already. A merger holds
        // it for a moment only; one that holds it longer leaves the entries to a new journal.
        if (! lockBriefly (fd))
        {
            ::close (fd);
            renew();
            continue;
        }

        if (! before.isAt (file))
        {
            ::close (fd);
            continue;
        }

        int error = 0;

        if (! KWAtomicFile::writeAll (fd, bytes.getData(), bytes.getSize(), error) || ::fsync (fd) != 0)
        {
            // Nothing half written stays, and a journal this append began goes (each retry on a
            // full disk would leave one more); the flock keeps mergers off it meanwhile.
            error = error != 0 ? error : errno;
            if (sizeBefore == 0 && before.isAt (file))
                ::unlink (file.getFullPathName().toRawUTF8());
            else
                (void) ::ftruncate (fd, sizeBefore);
            ::close (fd);
            return KWAtomicFile::Result::failure ("Cannot write", file, error);
        }

        ::close (fd);

        // A new journal's name reaches the disk with its folder.
        if (sizeBefore == 0)
            KWAtomicFile::syncFolder (folder);

        return KWAtomicFile::Result::success();
    }

    return KWAtomicFile::Result::failure ("Cannot write", file, juce::String ("its name keeps being taken."));
}

bool KWPresetsJournal::holdsEntries() const
{
    if (KWFileIdentity::atPath (file).isRegular())
        return true;

    // Taken over by a merger that has not finished (or never did).
    for (const auto& each : KWPresetsJournals::findJournals (presets))
        if (isOwn (each))
            return true;

    return false;
}

std::vector<KWPresetsJournal::Entry> KWPresetsJournal::waitingEntries (juce::int64 merged) const
{
    std::vector<KWPresetsJournals::Claimed> own;

    for (const auto& each : KWPresetsJournals::findJournals (presets))
        if (isOwn (each))
            own.push_back (KWPresetsJournals::read (each, false));

    return KWPresetsJournals::pending (own, merged);
}
