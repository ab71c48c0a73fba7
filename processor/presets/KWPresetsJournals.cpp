#include "processor/presets/KWPresetsJournals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>

#include <sys/file.h>
#include <unistd.h>

#include "core/KWFileBackup.h"
#include "core/KWFileIdentity.h"
#include "core/KWRegularFile.h"
#include "processor/presets/KWPresetsJournalCodec.h"
#include "processor/presets/KWPresetsXml.h"

namespace
{
constexpr const char* openSuffix = ".journal";
constexpr const char* claimedSuffix = ".claimed";
constexpr const char* heldSuffix = ".held";
constexpr const char* heldMark = ".above";

/** True for a regular file at the name itself (never through a link). */
bool isRegularFile (const juce::File& file)
{
    return KWFileIdentity::atPath (file).isRegular();
}

bool isHeldName (const juce::File& journal)
{
    return journal.getFileName().endsWith (heldSuffix);
}

/** The number a held journal's name records: none of its entries above it was ever merged. -1
    when the name records none in range.
*/
juce::int64 heldAbove (const juce::File& held)
{
    const auto name = held.getFileName().dropLastCharacters ((int) std::strlen (heldSuffix));
    return KWPresetsXml::numberIn (name.fromLastOccurrenceOf (heldMark, false, false).toStdString());
}

/** Reads a journal. What in it cannot be decoded stays with the user: when keepDamage is set, a
    journal holding damage (a held one whose name records no number in range included) has its
    bytes kept aside before its whole entries are merged and it is removed, and when they cannot
    be kept nothing of it is merged.
*/
KWPresetsJournals::Claimed readJournal (const juce::File& journal, bool keepDamage = true)
{
    KWPresetsJournals::Claimed read { journal, {}, false, false, {}, false };
    juce::MemoryBlock bytes;

    // Never waits on a fifo nor reads a device, never follows a link: only a regular file at
    // the name itself is read.
    if (KWAtomicFile::read (journal, bytes, &read.reason, KWAtomicFile::Links::refuse) != KWAtomicFile::ReadStatus::read)
    {
        read.unreadable = true;
        read.notAFile = ! isRegularFile (journal);
        read.reason = read.reason.isNotEmpty() ? read.reason : juce::String ("cannot be read");
        return read;
    }

    read.entries = KWPresetsJournalCodec::decode (bytes.getData(), bytes.getSize(), &read.damaged);
    read.damaged = read.damaged || (isHeldName (journal) && heldAbove (journal) < 0);

    if (read.damaged && keepDamage && ! KWFileBackup::keepBytesAside (journal, bytes))
        read.unreadable = true;

    return read;
}

/** The entries of a held journal that no merge applied, in the order they were made: the numbered
    ones by number, then those still waiting for a number, in the order the journal holds them.
    When its name records no number, merged (the presets file's record) stands for it: what is
    above it was never merged.
*/
std::vector<KWPresetsJournal::Entry> lateEntries (const KWPresetsJournals::Claimed& held, juce::int64 merged)
{
    const auto recorded = heldAbove (held.file);
    const auto above = recorded >= 0 ? recorded : merged;
    std::vector<KWPresetsJournal::Entry> late;

    for (const auto& entry : held.entries)
        if (entry.number <= 0 || entry.number > above)
            late.push_back (entry);

    std::stable_sort (late.begin(), late.end(), [] (const KWPresetsJournal::Entry& a, const KWPresetsJournal::Entry& b)
                      {
        if ((a.number <= 0) != (b.number <= 0))
            return b.number <= 0;
        return a.number > 0 && a.number < b.number; });
    return late;
}

/** What an entry records, as its frame without its stamp: two entries are one change when these
    are equal.
*/
std::string frameText (const KWPresetsJournal::Entry& entry)
{
    const auto frame = KWPresetsJournalCodec::encode (entry, 0);
    return { static_cast<const char*> (frame.getData()), frame.getSize() };
}

juce::MemoryBlock encodeAll (const std::vector<KWPresetsJournal::Entry>& entries)
{
    juce::MemoryBlock bytes;

    for (const auto& entry : entries)
    {
        const auto frame = KWPresetsJournalCodec::encode (entry);
        bytes.append (frame.getData(), frame.getSize());
    }

    return bytes;
}

/** True when anything at all stands at the name, a link to nothing included. */
bool nameTaken (const juce::File& file)
{
    return KWFileIdentity::atPath (file).exists();
}

bool renameTo (KWPresetsJournals::Claimed& journal, const juce::File& target)
{
    if (nameTaken (target) || ::rename (journal.file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return false;

    journal.file = target;
    KWAtomicFile::syncFolder (target.getParentDirectory());
    return true;
}

/** A journal that cannot be read is held under a name recording the number merged so far: its
    entries above it are the ones no merge could apply. A held journal keeps its first number.
*/
void hold (KWPresetsJournals::Claimed& journal, juce::int64 merged)
{
    // What is not a regular file is never renamed (nor read, nor removed): it stays as it is.
    if (isHeldName (journal.file) || journal.notAFile)
        return;

    auto stem = journal.file.getFileName();

    if (stem.endsWith (claimedSuffix))
        stem = stem.dropLastCharacters ((int) std::strlen (claimedSuffix));

    renameTo (journal, journal.file.getSiblingFile (stem + heldMark + juce::String (merged) + heldSuffix));
}

/** A held journal that can be read again: the entries no merge applied get new numbers, stored
    in it before it takes a claimed name, so that a crash in between numbers them anew and never
    merges them twice. False when it stays held.
*/
bool release (KWPresetsJournals::Claimed& journal, const KWPresetsCounter& numbers, juce::int64 merged)
{
    auto late = lateEntries (journal, merged);
    auto next = late.empty() ? (juce::int64) 1 : numbers.takeWhileLocked ((int) late.size());

    if (next <= 0)
        return false;

    for (auto& entry : late)
        entry.number = next++;

    if (! KWAtomicFile::write (journal.file, encodeAll (late), KWAtomicFile::Links::refuse))
        return false;

    const auto name = journal.file.getFileName().dropLastCharacters ((int) std::strlen (heldSuffix));

    if (! renameTo (journal, journal.file.getSiblingFile (name + claimedSuffix)))
        return false;

    journal.entries = std::move (late);
    return true;
}

} // namespace

//==================================================================================================
bool KWPresetsJournals::isJournalName (const juce::File& presetsFile, const juce::String& fileName)
{
    return fileName.startsWith (presetsFile.getFileName() + ".")
           && (fileName.endsWith (openSuffix) || fileName.endsWith (claimedSuffix) || fileName.endsWith (heldSuffix));
}

juce::Array<juce::File> KWPresetsJournals::findJournals (const juce::File& presetsFile)
{
    juce::Array<juce::File> journals;
    const auto folder = presetsFile.getParentDirectory();

    if (! folder.isDirectory())
        return journals;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, presetsFile.getFileName() + ".*", juce::File::findFilesAndDirectories))
        if (isJournalName (presetsFile, entry.getFile().getFileName()))
            journals.add (entry.getFile());

    journals.sort();
    return journals;
}

std::vector<KWPresetsJournals::Claimed> KWPresetsJournals::claimAll (const juce::File& presetsFile, juce::int64 merged, KWPresetsCounter::Outcome* counter)
{
    std::vector<Claimed> claimed;

    if (counter != nullptr)
        *counter = { KWPresetsCounter::Status::done, {}, {} };

    // Nothing to claim: the counter is left alone (a journal made from now on waits for the next
    // merge, as one made after the claim would).
    if (findJournals (presetsFile).isEmpty())
        return claimed;

    const auto numbers = counterFor (presetsFile);
    const auto locked = numbers.whileLocked ([&]
                                             { claimed = claimWith (presetsFile, merged, &numbers); });

    if (counter != nullptr)
        *counter = locked;

    // Without the counter the journals are claimed all the same, but what needs a number (entries
    // waiting for one, held journals) waits for a merger that has it.
    if (! locked)
        claimed = claimWith (presetsFile, merged, nullptr);

    return claimed;
}

namespace
{
bool holdsWaiting (const KWPresetsJournals::Claimed& journal)
{
    return std::any_of (journal.entries.begin(), journal.entries.end(), [] (const KWPresetsJournal::Entry& e)
                        { return e.number <= 0; });
}

/** Reads the journal where it is, never taking it over: its numbered entries are merged, and
    since the file then records them, they are never applied again when it is claimed later.
*/
void peekAt (const juce::File& journal, std::vector<KWPresetsJournals::Claimed>& claimed)
{
    auto read = readJournal (journal, false);
    read.peeked = true;
    read.damaged = false;

    if (! read.unreadable)
        claimed.push_back (std::move (read));
}

/** Takes over an instance's own journal (numbers: with the counter held), or peeks at it. */
void claimOpen (const juce::File& journal, const KWPresetsCounter* numbers, std::vector<KWPresetsJournals::Claimed>& claimed)
{
    static std::atomic<unsigned int> counterOfClaims { 0 };

    // Opened without waiting and only when it is a regular file: what else is at a journal's
    // name is never read, renamed or removed.
    auto opened = KWRegularFile::open (journal, KWRegularFile::forReading, KWRegularFile::Links::refuse);

    if (! opened)
    {
        claimed.push_back ({ journal, {}, true, false, "not a regular file", true });
        return;
    }

    const auto fd = opened.release();

    // Its instance appends under the journal's flock: one being appended to now is read where
    // it is (its last entry, half written, is left for later). Once renamed, an append finds
    // another file at the name and starts a new journal.
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        peekAt (journal, claimed);
        return;
    }

    // Entries waiting for a number keep their journal where it is until a merger with the
    // counter numbers them: the instance appends after them, in order.
    if (numbers == nullptr)
    {
        const auto read = readJournal (journal, false);

        if (! read.unreadable && holdsWaiting (read))
        {
            ::close (fd);
            peekAt (journal, claimed);
            return;
        }
    }

    const auto stem = journal.getFileName().dropLastCharacters ((int) std::strlen (openSuffix));
    const auto aside = journal.getSiblingFile (stem + "." + juce::String ((int) ::getpid()) + "-"
                                               + juce::String (counterOfClaims.fetch_add (1) + 1) + claimedSuffix);

    if (! nameTaken (aside) && ::rename (journal.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0)
        claimed.push_back (readJournal (aside));

    ::close (fd);
}

/** Entries written while the counter could not be had: numbered now, journal by journal in the
    order each holds them, and stored so before anything is merged, so that they too are applied
    once whatever happens next.
*/
void numberWaiting (std::vector<KWPresetsJournals::Claimed>& claimed, const KWPresetsCounter& numbers)
{
    int waiting = 0;

    for (const auto& journal : claimed)
        if (! journal.unreadable && ! journal.peeked)
            for (const auto& entry : journal.entries)
                waiting += entry.number <= 0 ? 1 : 0;

    if (waiting == 0)
        return;

    auto next = numbers.takeWhileLocked (waiting);

    for (auto& journal : claimed)
    {
        if (journal.unreadable || journal.peeked || ! holdsWaiting (journal))
            continue;

        for (auto& entry : journal.entries)
            if (entry.number <= 0)
                entry.number = next > 0 ? next++ : 0;

        // Not stored with its numbers: not merged now, so never merged twice.
        if (next <= 0 || ! KWAtomicFile::write (journal.file, encodeAll (journal.entries), KWAtomicFile::Links::refuse))
        {
            journal.unreadable = true;
            journal.reason = "its changes could not be numbered";
        }
    }
}
} // namespace

std::vector<KWPresetsJournals::Claimed> KWPresetsJournals::claimWith (const juce::File& presetsFile, juce::int64 merged, const KWPresetsCounter* numbers)
{
    std::vector<Claimed> claimed;

    for (const auto& journal : findJournals (presetsFile))
    {
        // Taken over before by a merger that did not finish, or held: nobody appends to it any
        // more.
        if (journal.getFileName().endsWith (claimedSuffix) || isHeld (journal))
        {
            if (numbers == nullptr && isHeld (journal))
                continue;

            auto read = readJournal (journal);

            if (numbers == nullptr && ! read.unreadable && holdsWaiting (read))
                read.peeked = true;

            claimed.push_back (std::move (read));
            continue;
        }

        claimOpen (journal, numbers, claimed);
    }

    for (auto& journal : claimed)
    {
        if (journal.unreadable)
            hold (journal, merged);
        else if (isHeld (journal.file) && (numbers == nullptr || ! release (journal, *numbers, merged)))
            journal.unreadable = true;
    }

    if (numbers != nullptr)
        numberWaiting (claimed, *numbers);

    return claimed;
}

juce::int64 KWPresetsJournals::highestNumberInUse (const juce::File& presetsFile)
{
    juce::int64 highest = 0;

    for (const auto& journal : findJournals (presetsFile))
    {
        const auto read = readJournal (journal, false);

        for (const auto& entry : read.entries)
            highest = juce::jmax (highest, entry.number);

        // A held journal's entries above its mark get new numbers when it is released, but those
        // it holds are in use until then.
        if (isHeld (journal))
            highest = juce::jmax (highest, heldAbove (journal));
    }

    return highest;
}

std::vector<KWPresetsJournals::Entry> KWPresetsJournals::peekAll (const juce::File& presetsFile, juce::int64 merged)
{
    std::vector<Claimed> journals;

    for (const auto& journal : findJournals (presetsFile))
        journals.push_back (readJournal (journal, false));

    return pending (journals, merged);
}

std::vector<KWPresetsJournals::Entry> KWPresetsJournals::pending (const std::vector<Claimed>& journals, juce::int64 merged)
{
    std::vector<Claimed> numbered;
    std::vector<Entry> late, unnumbered;

    for (const auto& journal : journals)
    {
        if (journal.unreadable)
            continue;

        if (isHeld (journal.file))
        {
            const auto entries = lateEntries (journal, merged);
            late.insert (late.end(), entries.begin(), entries.end());
            continue;
        }

        for (const auto& entry : journal.entries)
            if (entry.number <= 0)
                unnumbered.push_back (entry);

        numbered.push_back (journal);
    }

    // The numbered entries in order, then those a merge numbers as it claims: held ones first,
    // then those still waiting for a number, in the order their journals hold them.
    auto entries = inOrder (numbered, merged);
    entries.insert (entries.end(), late.begin(), late.end());
    entries.insert (entries.end(), unnumbered.begin(), unnumbered.end());
    return entries;
}

KWPresetsJournals::Claimed KWPresetsJournals::read (const juce::File& journal, bool keepDamage)
{
    return readJournal (journal, keepDamage);
}

juce::File KWPresetsJournals::openJournalFor (const juce::File& presetsFile, const juce::String& id)
{
    return presetsFile.getSiblingFile (presetsFile.getFileName() + "." + id + openSuffix);
}

bool KWPresetsJournals::isHeld (const juce::File& journal)
{
    return journal.getFileName().endsWith (heldSuffix);
}

juce::int64 KWPresetsJournals::numbersInUse (const juce::File& presetsFile)
{
    return juce::jmax (KWPresetsCounter::recordOf (presetsFile), highestNumberInUse (presetsFile));
}

KWPresetsCounter KWPresetsJournals::counterFor (const juce::File& presetsFile)
{
    return KWPresetsCounter (presetsFile, [presetsFile]
                             { return numbersInUse (presetsFile); });
}

std::vector<KWPresetsJournals::Entry> KWPresetsJournals::inOrder (const std::vector<Claimed>& journals, juce::int64 merged)
{
    std::vector<Entry> entries;

    for (const auto& journal : journals)
        if (! journal.unreadable)
            for (const auto& entry : journal.entries)
                if (entry.number > merged)
                    entries.push_back (entry);

    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
                      { return a.number < b.number; });

    // Should a journal's copy of a change turn up twice, it is applied once; but two changes that
    // share a number (a counter put back, a lock file removed while held) are both applied. Each
    // entry of a number shared is encoded once and looked up, so that a journal planted with many
    // entries of one number costs no more than reading it.
    std::vector<Entry> once;
    std::unordered_set<std::string> framesOfNumber;

    for (auto& entry : entries)
    {
        if (once.empty() || once.back().number != entry.number)
        {
            framesOfNumber.clear();
            once.push_back (std::move (entry));
            continue;
        }

        // The first of the number is encoded only once a second one comes.
        if (framesOfNumber.empty())
            framesOfNumber.insert (frameText (once.back()));

        if (framesOfNumber.insert (frameText (entry)).second)
            once.push_back (std::move (entry));
    }

    return once;
}

juce::int64 KWPresetsJournals::highestNumber (const std::vector<Claimed>& journals, juce::int64 merged)
{
    auto highest = merged;

    for (const auto& journal : journals)
        if (! journal.unreadable)
            for (const auto& entry : journal.entries)
                highest = juce::jmax (highest, entry.number);

    return highest;
}

juce::int64 KWPresetsJournals::keepToNumbersInTurn (std::vector<Claimed>& journals, std::vector<Entry>& entries, juce::int64 merged)
{
    auto inTurn = merged;

    for (const auto& entry : entries)
    {
        if (entry.number > inTurn + 1)
            break;

        inTurn = juce::jmax (inTurn, entry.number);
    }

    entries.erase (std::remove_if (entries.begin(), entries.end(), [inTurn] (const Entry& e)
                                   { return e.number > inTurn; }),
                   entries.end());

    for (auto& journal : journals)
        if (! journal.unreadable)
            for (const auto& entry : journal.entries)
                journal.peeked = journal.peeked || entry.number > inTurn;

    return inTurn;
}

void KWPresetsJournals::removeClaimed (const std::vector<Claimed>& journals, const std::function<void()>& afterEach)
{
    bool removed = false;

    for (const auto& journal : journals)
    {
        if (journal.unreadable || journal.peeked)
            continue;

        removed = journal.file.deleteFile() || removed;

        if (afterEach)
            afterEach();
    }

    if (removed && ! journals.empty())
        KWAtomicFile::syncFolder (journals.front().file.getParentDirectory());
}
