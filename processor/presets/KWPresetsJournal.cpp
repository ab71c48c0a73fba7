#include "processor/presets/KWPresetsJournal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/KWFileBackup.h"
#include "core/KWSafeXml.h"
#include "processor/presets/KWPresetsCounter.h"

namespace
{
constexpr const char* frameMagic = "TWJ1 ";
constexpr size_t frameMagicLength = 5;
constexpr const char* openSuffix = ".journal";
constexpr const char* claimedSuffix = ".claimed";
constexpr const char* heldSuffix = ".held";
constexpr const char* heldMark = ".above";

std::mutex& clockLock()
{
    static std::mutex mutex;
    return mutex;
}

std::function<juce::int64()>& testClock()
{
    static std::function<juce::int64()> clock;
    return clock;
}

juce::int64 now()
{
    const std::lock_guard<std::mutex> guard (clockLock());
    return testClock() ? testClock()() : juce::Time::currentTimeMillis();
}

std::uint64_t checksum (const char* data, size_t size) noexcept
{
    std::uint64_t hash = 14695981039346656037ull;

    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ (std::uint8_t) data[i]) * 1099511628211ull;

    return hash;
}

const char* operationName (KWPresetsJournal::Entry::Operation operation)
{
    switch (operation)
    {
        case KWPresetsJournal::Entry::Operation::add:
            return "add";
        case KWPresetsJournal::Entry::Operation::remove:
            return "remove";
        case KWPresetsJournal::Entry::Operation::bind:
            return "bind";
    }

    return "add";
}

/** Reads a journal. What in it cannot be decoded stays with the user: when keepDamage is set, a
    journal holding damage has its bytes kept aside before its whole entries are merged and it is
    removed, and when they cannot be kept nothing of it is merged.
*/
KWPresetsJournal::Claimed readJournal (const juce::File& journal, bool keepDamage = true)
{
    KWPresetsJournal::Claimed read { journal, {}, false, false };
    juce::MemoryBlock bytes;

    if (KWAtomicFile::read (journal, bytes) != KWAtomicFile::ReadStatus::read)
    {
        read.unreadable = true;
        return read;
    }

    read.entries = KWPresetsJournal::decode (bytes.getData(), bytes.getSize(), &read.damaged);

    if (read.damaged && keepDamage && ! KWFileBackup::keepBytesAside (journal, bytes))
        read.unreadable = true;

    return read;
}

bool isHeld (const juce::File& journal)
{
    return journal.getFileName().endsWith (heldSuffix);
}

/** The number a held journal's name records: none of its entries above it was ever merged. */
juce::int64 heldAbove (const juce::File& held)
{
    const auto name = held.getFileName().dropLastCharacters ((int) std::strlen (heldSuffix));
    return juce::jmax ((juce::int64) 0, name.fromLastOccurrenceOf (heldMark, false, false).getLargeIntValue());
}

/** The entries of a held journal that no merge applied, in the order they were made: the numbered
    ones by number, then those journaled before changes were numbered, by time.
*/
std::vector<KWPresetsJournal::Entry> lateEntries (const KWPresetsJournal::Claimed& held)
{
    const auto above = heldAbove (held.file);
    std::vector<KWPresetsJournal::Entry> late;

    for (const auto& entry : held.entries)
        if (entry.number <= 0 || entry.number > above)
            late.push_back (entry);

    std::stable_sort (late.begin(), late.end(), [] (const KWPresetsJournal::Entry& a, const KWPresetsJournal::Entry& b)
                      {
        if ((a.number <= 0) != (b.number <= 0))
            return b.number <= 0;
        return a.number <= 0 ? a.time < b.time : a.number < b.number; });
    return late;
}

juce::MemoryBlock encodeAll (const std::vector<KWPresetsJournal::Entry>& entries)
{
    juce::MemoryBlock bytes;

    for (const auto& entry : entries)
    {
        const auto frame = KWPresetsJournal::encode (entry);
        bytes.append (frame.getData(), frame.getSize());
    }

    return bytes;
}

bool renameTo (KWPresetsJournal::Claimed& journal, const juce::File& target)
{
    if (target.exists() || ::rename (journal.file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return false;

    journal.file = target;
    KWAtomicFile::syncFolder (target.getParentDirectory());
    return true;
}

/** A journal that cannot be read is held under a name recording the number merged so far: its
    entries above it are the ones no merge could apply. A held journal keeps its first number.
*/
void hold (KWPresetsJournal::Claimed& journal, juce::int64 merged)
{
    if (isHeld (journal.file))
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
bool release (KWPresetsJournal::Claimed& journal, const KWPresetsCounter& numbers)
{
    auto late = lateEntries (journal);
    auto next = late.empty() ? (juce::int64) 1 : numbers.takeWhileLocked ((int) late.size());

    if (next <= 0)
        return false;

    for (auto& entry : late)
        entry.number = next++;

    if (! KWAtomicFile::write (journal.file, encodeAll (late)))
        return false;

    const auto name = journal.file.getFileName().dropLastCharacters ((int) std::strlen (heldSuffix));

    if (! renameTo (journal, journal.file.getSiblingFile (name + claimedSuffix)))
        return false;

    journal.entries = std::move (late);
    return true;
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
    : presets (presetsFile), file (presetsFile.getSiblingFile (presetsFile.getFileName() + "." + uniqueId() + openSuffix))
{
}

KWAtomicFile::Result KWPresetsJournal::append (const std::vector<Entry>& entries)
{
    if (entries.empty())
        return KWAtomicFile::Result::success();

    const auto folder = file.getParentDirectory();

    if (const auto created = KWAtomicFile::createFolder (folder); ! created)
        return created;

    // Numbered and written under the counter lock: a merger claims journals under it too, so it
    // never takes this journal between the two, nor finds an entry half written.
    return KWPresetsCounter (presets).take ((int) entries.size(), [&] (juce::int64 first)
                                            {
        juce::MemoryBlock bytes;
        auto number = first;

        for (auto entry : entries)
        {
            entry.number = number++;
            entry.time = now();
            const auto frame = encode (entry);
            bytes.append (frame.getData(), frame.getSize());
        }

        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);

        if (fd < 0)
            return KWAtomicFile::Result::failure (KWAtomicFile::describeError ("Cannot write", file, errno));

        struct stat before;
        const auto size = ::fstat (fd, &before) == 0 ? before.st_size : (off_t) 0;
        int error = 0;

        if (! KWAtomicFile::writeAll (fd, bytes.getData(), bytes.getSize(), error) || ::fsync (fd) != 0)
        {
            // Nothing half written stays: the entries before are whole, and the next append
            // follows them directly.
            error = error != 0 ? error : errno;
            (void) ::ftruncate (fd, size);
            ::close (fd);
            return KWAtomicFile::Result::failure (KWAtomicFile::describeError ("Cannot write", file, error));
        }

        ::close (fd);

        // A new journal's name reaches the disk with its folder.
        if (size == 0)
            KWAtomicFile::syncFolder (folder);

        return KWAtomicFile::Result::success(); });
}

bool KWPresetsJournal::holdsEntries() const
{
    if (file.existsAsFile())
        return true;

    // Taken over by a merger that has not finished (or never did).
    const auto prefix = file.getFileNameWithoutExtension() + ".";

    for (const auto& each : findJournals (presets))
        if (each.getFileName().startsWith (prefix) && ! isHeld (each))
            return true;

    return false;
}

//==================================================================================================
bool KWPresetsJournal::isJournalName (const juce::File& presetsFile, const juce::String& fileName)
{
    return fileName.startsWith (presetsFile.getFileName() + ".")
           && (fileName.endsWith (openSuffix) || fileName.endsWith (claimedSuffix) || fileName.endsWith (heldSuffix));
}

juce::Array<juce::File> KWPresetsJournal::findJournals (const juce::File& presetsFile)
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

std::vector<KWPresetsJournal::Claimed> KWPresetsJournal::claimAll (const juce::File& presetsFile, juce::int64 merged)
{
    std::vector<Claimed> claimed;
    static std::atomic<unsigned int> counter { 0 };

    // Nothing to claim: the counter is left alone (a journal made from now on waits for the next
    // merge, as one made after the claim would).
    if (findJournals (presetsFile).isEmpty())
        return claimed;

    const KWPresetsCounter numbers (presetsFile);

    const auto locked = numbers.whileLocked ([&]
                                             {
        for (const auto& journal : findJournals (presetsFile))
        {
            // Taken over before by a merger that did not finish, or held: nobody appends to it
            // any more.
            if (journal.getFileName().endsWith (claimedSuffix) || isHeld (journal))
            {
                claimed.push_back (readJournal (journal));
                continue;
            }

            // Nobody appends while the counter lock is held: the journal is whole. An append
            // that comes after starts a new journal.
            const auto stem = journal.getFileName().dropLastCharacters ((int) std::strlen (openSuffix));
            const auto aside = journal.getSiblingFile (stem + "." + juce::String ((int) ::getpid()) + "-"
                                                       + juce::String (counter.fetch_add (1) + 1) + claimedSuffix);

            if (! aside.exists() && ::rename (journal.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0)
                claimed.push_back (readJournal (aside));
        }

        for (auto& journal : claimed)
        {
            if (journal.unreadable)
                hold (journal, merged);
            else if (isHeld (journal.file) && ! release (journal, numbers))
                journal.unreadable = true;
        }

        // Journals written before changes were numbered: numbered now, in the order of their times
        // (then of their names), and stored so before anything is merged, so that they too are
        // applied once whatever happens next.
        struct Unnumbered
        {
            size_t journal, entry;
        };
        std::vector<Unnumbered> unnumbered;

        for (size_t j = 0; j < claimed.size(); ++j)
            if (! claimed[j].unreadable)
                for (size_t e = 0; e < claimed[j].entries.size(); ++e)
                    if (claimed[j].entries[e].number <= 0)
                        unnumbered.push_back ({ j, e });

        if (unnumbered.empty())
            return;

        std::stable_sort (unnumbered.begin(), unnumbered.end(), [&] (const Unnumbered& a, const Unnumbered& b)
                          { return claimed[a.journal].entries[a.entry].time < claimed[b.journal].entries[b.entry].time; });

        auto next = numbers.takeWhileLocked ((int) unnumbered.size());

        for (const auto& each : unnumbered)
            claimed[each.journal].entries[each.entry].number = next > 0 ? next++ : 0;

        std::vector<bool> renumbered (claimed.size(), false);

        for (const auto& each : unnumbered)
            renumbered[each.journal] = true;

        for (size_t j = 0; j < claimed.size(); ++j)
        {
            auto& journal = claimed[j];

            // Not stored with its numbers: not merged now, so never merged twice.
            if (renumbered[j] && (next <= 0 || ! KWAtomicFile::write (journal.file, encodeAll (journal.entries))))
                journal.unreadable = true;
        } });

    // Without the counter lock nothing is claimed: what was claimed before is still merged, and
    // what of it cannot be read is held.
    if (! locked)
    {
        for (const auto& journal : findJournals (presetsFile))
        {
            if (! journal.getFileName().endsWith (claimedSuffix))
                continue;

            auto read = readJournal (journal);

            if (read.unreadable)
                hold (read, merged);

            claimed.push_back (std::move (read));
        }
    }

    return claimed;
}

std::vector<KWPresetsJournal::Entry> KWPresetsJournal::peekAll (const juce::File& presetsFile, juce::int64 merged)
{
    std::vector<Claimed> journals;
    std::vector<Entry> late, unnumbered;

    for (const auto& journal : findJournals (presetsFile))
    {
        auto read = readJournal (journal, false);

        if (read.unreadable)
            continue;

        read.damaged = false;

        if (isHeld (journal))
        {
            const auto entries = lateEntries (read);
            late.insert (late.end(), entries.begin(), entries.end());
            continue;
        }

        for (const auto& entry : read.entries)
            if (entry.number <= 0)
                unnumbered.push_back (entry);

        journals.push_back (std::move (read));
    }

    // What a merge would do: the numbered entries in order, then those numbered at the claim:
    // held ones first, then those journaled before changes were numbered.
    auto entries = inOrder (journals, merged);
    std::stable_sort (unnumbered.begin(), unnumbered.end(), [] (const Entry& a, const Entry& b)
                      { return a.time < b.time; });
    entries.insert (entries.end(), late.begin(), late.end());
    entries.insert (entries.end(), unnumbered.begin(), unnumbered.end());
    return entries;
}

std::vector<KWPresetsJournal::Entry> KWPresetsJournal::inOrder (const std::vector<Claimed>& journals, juce::int64 merged)
{
    std::vector<Entry> entries;

    for (const auto& journal : journals)
        if (! journal.unreadable)
            for (const auto& entry : journal.entries)
                if (entry.number > merged)
                    entries.push_back (entry);

    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
                      { return a.number < b.number; });

    // A number is one change: should a journal's copy turn up twice, it is applied once.
    entries.erase (std::unique (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
                                { return a.number == b.number; }),
                   entries.end());
    return entries;
}

juce::int64 KWPresetsJournal::highestNumber (const std::vector<Claimed>& journals, juce::int64 merged)
{
    auto highest = merged;

    for (const auto& journal : journals)
        if (! journal.unreadable)
            for (const auto& entry : journal.entries)
                highest = juce::jmax (highest, entry.number);

    return highest;
}

void KWPresetsJournal::removeClaimed (const std::vector<Claimed>& journals, const std::function<void()>& afterEach)
{
    bool removed = false;

    for (const auto& journal : journals)
    {
        if (journal.unreadable)
            continue;

        removed = journal.file.deleteFile() || removed;

        if (afterEach)
            afterEach();
    }

    if (removed && ! journals.empty())
        KWAtomicFile::syncFolder (journals.front().file.getParentDirectory());
}

void KWPresetsJournal::setClockForTesting (std::function<juce::int64()> clock)
{
    const std::lock_guard<std::mutex> guard (clockLock());
    testClock() = std::move (clock);
}

//==================================================================================================
juce::MemoryBlock KWPresetsJournal::encode (const Entry& entry)
{
    juce::XmlElement change ("Change");
    change.setAttribute ("operation", operationName (entry.operation));
    change.setAttribute ("section", entry.section);
    if (entry.number > 0)
        change.setAttribute ("number", juce::String (entry.number));

    change.setAttribute ("time", juce::String (entry.time));

    if (entry.operation == Entry::Operation::bind)
        change.setAttribute ("padIndex", entry.padIndex);

    if (entry.preset != nullptr)
        change.addChildElement (new juce::XmlElement (*entry.preset));

    const auto payload = change.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto* text = payload.toRawUTF8();
    const auto size = payload.getNumBytesAsUTF8();

    const auto header = juce::String (frameMagic) + juce::String ((juce::int64) size) + " "
                        + juce::String::toHexString ((juce::int64) checksum (text, size)) + "\n";

    juce::MemoryBlock bytes;
    bytes.append (header.toRawUTF8(), header.getNumBytesAsUTF8());
    bytes.append (text, size);
    bytes.append ("\n", 1);
    return bytes;
}

std::vector<KWPresetsJournal::Entry> KWPresetsJournal::decode (const void* data, size_t size, bool* damaged)
{
    std::vector<Entry> entries;
    const auto* bytes = static_cast<const char*> (data);
    size_t position = 0;
    // The end of the last whole entry: bytes between whole entries are damage.
    size_t wholeTo = 0;
    bool damage = false;

    const auto find = [&] (const char* what, size_t length, size_t from) -> size_t
    {
        for (size_t i = from; i + length <= size; ++i)
            if (std::memcmp (bytes + i, what, length) == 0)
                return i;

        return size;
    };

    while (position < size)
    {
        const auto start = find (frameMagic, frameMagicLength, position);

        if (start >= size)
            break;

        // Whatever goes wrong below, the search goes on after this frame's magic.
        position = start + 1;
        const auto headerEnd = find ("\n", 1, start);

        if (headerEnd >= size || headerEnd - start > 64)
            continue;

        const auto header = KWSafeXml::textFromBytes (bytes + start + frameMagicLength, headerEnd - start - frameMagicLength);
        const auto sizeText = header.upToFirstOccurrenceOf (" ", false, false);
        const auto hashText = header.fromFirstOccurrenceOf (" ", false, false);

        if (sizeText.isEmpty() || ! sizeText.containsOnly ("0123456789") || hashText.isEmpty() || ! hashText.containsOnly ("0123456789abcdef"))
            continue;

        const auto length = (size_t) sizeText.getLargeIntValue();
        const auto payload = headerEnd + 1;

        if (length > size || payload + length + 1 > size || bytes[payload + length] != '\n')
            continue;

        if (juce::String::toHexString ((juce::int64) checksum (bytes + payload, length)) != hashText)
            continue;

        const auto element = KWSafeXml::parse (KWSafeXml::textFromBytes (bytes + payload, length));

        if (element == nullptr || ! element->hasTagName ("Change"))
            continue;

        Entry entry;
        const auto operation = element->getStringAttribute ("operation");
        entry.operation = operation == "remove" ? Entry::Operation::remove
                                                : (operation == "bind" ? Entry::Operation::bind : Entry::Operation::add);
        entry.section = element->getStringAttribute ("section");
        entry.padIndex = element->getIntAttribute ("padIndex", 16);
        entry.time = element->getStringAttribute ("time").getLargeIntValue();

        entry.number = juce::jmax ((juce::int64) 0, element->getStringAttribute ("number").getLargeIntValue());

        if (auto* preset = element->getFirstChildElement())
            entry.preset = std::make_shared<juce::XmlElement> (*preset);

        if (entry.preset != nullptr && (operation == "add" || operation == "remove" || operation == "bind"))
            entries.push_back (std::move (entry));
        else
            damage = true;

        damage = damage || start != wholeTo;
        position = payload + length + 1;
        wholeTo = position;
    }

    // What follows the last whole entry may be the one entry a crash cut short: the start of a
    // frame, running past the end. Anything else is damage.
    if (wholeTo < size)
    {
        const auto rest = size - wholeTo;
        const auto startsAFrame = std::memcmp (bytes + wholeTo, frameMagic, juce::jmin (rest, frameMagicLength)) == 0;
        const auto anotherFrame = rest > frameMagicLength && find (frameMagic, frameMagicLength, wholeTo + 1) < size;
        damage = damage || ! startsAFrame || anotherFrame;

        if (! damage && rest > frameMagicLength)
        {
            // A header that is whole must be one, promising more than is there.
            const auto headerEnd = find ("\n", 1, wholeTo);

            if (headerEnd < size)
            {
                const auto header = KWSafeXml::textFromBytes (bytes + wholeTo + frameMagicLength, headerEnd - wholeTo - frameMagicLength);
                const auto sizeText = header.upToFirstOccurrenceOf (" ", false, false);
                const auto hashText = header.fromFirstOccurrenceOf (" ", false, false);
                const auto length = (size_t) sizeText.getLargeIntValue();
                damage = sizeText.isEmpty() || ! sizeText.containsOnly ("0123456789") || hashText.isEmpty()
                         || ! hashText.containsOnly ("0123456789abcdef") || headerEnd + 1 + length + 1 <= size;
            }
        }
    }

    if (damaged != nullptr)
        *damaged = damage;

    return entries;
}
