/*
 * Records preset changes as checksummed frames in a journal beside the presets file, for a merger
 * to collect later. append() writes under a file lock; claimAll() takes the same lock, reads the
 * journal and renames it aside, so that later appends start a new file. inOrder() then lines up
 * the entries of all journals by time, and removeClaimed() comes last, once the entries are saved
 * elsewhere. peekAll() gives the same entries without taking anything over. encode() and decode()
 * define the frame, and decode() finds its way past damaged stretches.
 */
#include "processor/KWPresetsJournal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/KWSafeXml.h"

namespace
{
constexpr const char* frameMagic = "TWJ1 ";
constexpr size_t frameMagicLength = 5;
constexpr const char* openSuffix = ".journal";
constexpr const char* claimedSuffix = ".claimed";

// An append or a claim holds a journal's lock only while it writes or renames a few bytes.
constexpr int journalLockWaitMs = 500;
constexpr int claimLockWaitMs = 10;

// This is 64-bit FNV-1a, whose multiplication wraps modulo 2^64 by design. The cast to an unsigned
// byte keeps values above 127 from being sign-extended, which would make the result depend on
// whether char is signed.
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

// Compares device and inode, because an open descriptor follows its file through a rename while
// the path may by then name another file, or none; both cases give false.
bool sameFile (int fd, const juce::File& path)
{
    struct stat opened, named;
    return ::fstat (fd, &opened) == 0 && ::stat (path.getFullPathName().toRawUTF8(), &named) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Polls about every millisecond, since flock() has no time limit of its own. One attempt is made
// even with a time-out of 0, and an error other than a busy lock or a signal ends the wait at
// once. The callers release the lock by closing the descriptor.
bool lockWithin (int fd, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            return true;

        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;

        if (std::chrono::steady_clock::now() >= end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

bool readAll (int fd, juce::MemoryBlock& bytes)
{
    bytes.reset();
    char buffer[65536];

    for (;;)
    {
        const auto got = ::read (fd, buffer, sizeof (buffer));

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return false;

        if (got == 0)
            return true;

        bytes.append (buffer, (size_t) got);
    }
}

bool writeAll (int fd, const char* data, size_t size, int& error)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            // A write() that returns 0 sets no errno; ENOSPC gives the caller something to report,
            // and stopping avoids an endless loop.
            error = written < 0 ? errno : ENOSPC;
            return false;
        }

        data += written;
        size -= (size_t) written;
    }

    return true;
}

juce::String describe (const juce::String& what, const juce::File& file, int error)
{
    return what + " \"" + file.getFullPathName() + "\": " + juce::String::fromUTF8 (std::strerror (error));
}

std::vector<KWPresetsJournal::Entry> readJournal (const juce::File& journal)
{
    juce::MemoryBlock bytes;

    if (KWAtomicFile::read (journal, bytes) != KWAtomicFile::ReadStatus::read)
        return {};

    return KWPresetsJournal::decode (bytes.getData(), bytes.getSize());
}

juce::String uniqueId()
{
    // The process id separates processes, the counter the journals within one, and the random part
    // a later process that gets the same id while an old journal is still there.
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

// Puts all the entries into one buffer and writes it under one hold of the lock, so no merger
// takes the journal between two of them. An empty list succeeds without creating a file.
KWAtomicFile::Result KWPresetsJournal::append (const std::vector<Entry>& entries)
{
    if (entries.empty())
        return KWAtomicFile::Result::success();

    juce::MemoryBlock bytes;

    for (auto entry : entries)
    {
        // Times never go back within one journal, so that its entries merge in the order made.
        lastTime = juce::jmax (lastTime, juce::Time::currentTimeMillis());
        // If the clock is set back from 5000 to 4000, the stamp stays at 5000; entries with equal
        // stamps keep their order through the stable sort in inOrder().
        entry.time = lastTime;
        const auto frame = encode (entry);
        bytes.append (frame.getData(), frame.getSize());
    }

    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return KWAtomicFile::Result::failure ("Cannot create the folder \"" + folder.getFullPathName() + "\".");

    // Each further round means that the journal was renamed or removed in the short gap between
    // open() and the lock; O_CREAT then makes a new file under the old name. Twenty rounds bound
    // the loop.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);

        if (fd < 0)
            return KWAtomicFile::Result::failure (describe ("Cannot write", file, errno));

        if (! lockWithin (fd, journalLockWaitMs))
        {
            ::close (fd);
            return KWAtomicFile::Result::failure ("Cannot write \"" + file.getFullPathName() + "\": it stays locked.");
        }

        // A merger took the journal over between the open and the lock: start a new one.
        if (! sameFile (fd, file))
        {
            ::close (fd);
            continue;
        }

        struct stat before;
        // Measured under the lock. If 300 bytes are there and a write stops 120 bytes in, the file
        // is cut from 420 back to 300.
        const auto size = ::fstat (fd, &before) == 0 ? before.st_size : (off_t) 0;
        int error = 0;

        // error stays 0 when only fsync() failed, so errno is read then, before ftruncate() and
        // close() can change it.
        if (! writeAll (fd, static_cast<const char*> (bytes.getData()), bytes.getSize(), error) || ::fsync (fd) != 0)
        {
            // Nothing half written stays: the entries before are whole, and the next append
            // follows them directly.
            error = error != 0 ? error : errno;
            (void) ::ftruncate (fd, size);
            ::close (fd);
            return KWAtomicFile::Result::failure (describe ("Cannot write", file, error));
        }

        ::close (fd);
        return KWAtomicFile::Result::success();
    }

    return KWAtomicFile::Result::failure ("Cannot write \"" + file.getFullPathName() + "\".");
}

bool KWPresetsJournal::holdsEntries() const
{
    if (file.existsAsFile())
        return true;

    // Taken over by a merger that has not finished (or never did).
    const auto prefix = file.getFileNameWithoutExtension() + ".";

    // A claimed journal keeps its stem: presets.xml.12-1-ab.journal becomes, for example,
    // presets.xml.12-1-ab.77-1.claimed. The dot at the end of the prefix keeps the stem 12-1-ab
    // from matching a journal named 12-1-abc.
    for (const auto& each : findJournals (presets))
        if (each.getFileName().startsWith (prefix))
            return true;

    return false;
}

//==================================================================================================
bool KWPresetsJournal::isJournalName (const juce::File& presetsFile, const juce::String& fileName)
{
    return fileName.startsWith (presetsFile.getFileName() + ".")
           && (fileName.endsWith (openSuffix) || fileName.endsWith (claimedSuffix));
}

juce::Array<juce::File> KWPresetsJournal::findJournals (const juce::File& presetsFile)
{
    juce::Array<juce::File> journals;
    const auto folder = presetsFile.getParentDirectory();

    if (! folder.isDirectory())
        return journals;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, presetsFile.getFileName() + ".*", juce::File::findFiles))
        if (isJournalName (presetsFile, entry.getFile().getFileName()))
            journals.add (entry.getFile());

    // Directory order is unspecified; sorting by name makes entries with equal times merge in a
    // repeatable order.
    journals.sort();
    return journals;
}

// Call it while holding the presets lock: files already claimed are picked up without a lock of
// their own, so two mergers at once could both return the same entries.
std::vector<KWPresetsJournal::Claimed> KWPresetsJournal::claimAll (const juce::File& presetsFile)
{
    std::vector<Claimed> claimed;
    static std::atomic<unsigned int> counter { 0 };

    for (const auto& journal : findJournals (presetsFile))
    {
        // Taken over before by a merger that did not finish: nobody appends to it any more.
        if (journal.getFileName().endsWith (claimedSuffix))
        {
            claimed.push_back ({ journal, readJournal (journal) });
            continue;
        }

        const auto fd = ::open (journal.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            continue;

        // Its instance is appending right now: the next merger takes it.
        if (! lockWithin (fd, claimLockWaitMs) || ! sameFile (fd, journal))
        {
            ::close (fd);
            continue;
        }

        juce::MemoryBlock bytes;
        // The process id and counter set the new name apart; it is still tested below, because
        // rename() silently replaces an existing target. The read comes before the rename, so a
        // journal that cannot be read keeps its name.
        const auto stem = journal.getFileName().dropLastCharacters ((int) std::strlen (openSuffix));
        const auto aside = journal.getSiblingFile (stem + "." + juce::String ((int) ::getpid()) + "-"
                                                   + juce::String (counter.fetch_add (1) + 1) + claimedSuffix);

        // Renamed while still locked: an append that comes after starts a new journal, so no entry
        // lands in a file after it was read.
        if (readAll (fd, bytes) && ! aside.exists()
            && ::rename (journal.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0)
            claimed.push_back ({ aside, decode (bytes.getData(), bytes.getSize()) });

        ::close (fd);
    }

    std::stable_sort (claimed.begin(), claimed.end(), [] (const Claimed& a, const Claimed& b)
                      {
        // The first entry is a journal's earliest, as times within one never go back; a journal
        // without entries sorts last.
        const auto first = [] (const Claimed& c) { return c.entries.empty() ? std::numeric_limits<juce::int64>::max() : c.entries.front().time; };
        return first (a) < first (b); });

    return claimed;
}

std::vector<KWPresetsJournal::Entry> KWPresetsJournal::peekAll (const juce::File& presetsFile)
{
    std::vector<Claimed> journals;

    // Nothing is locked or renamed here: an append still going on can show up as an incomplete
    // frame, which decode() leaves out.
    for (const auto& journal : findJournals (presetsFile))
        journals.push_back ({ journal, readJournal (journal) });

    return inOrder (journals);
}

std::vector<KWPresetsJournal::Entry> KWPresetsJournal::inOrder (const std::vector<Claimed>& journals)
{
    std::vector<Entry> entries;

    // One journal with times 10 and 30 and another with 20 come out as 10, 20, 30; equal times
    // keep the order of the journals given.
    for (const auto& journal : journals)
        entries.insert (entries.end(), journal.entries.begin(), journal.entries.end());

    // Each journal is already in order; across journals the times decide.
    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
                      { return a.time < b.time; });
    return entries;
}

void KWPresetsJournal::removeClaimed (const std::vector<Claimed>& journals)
{
    // Call this only once the entries are in the presets file, since the journals hold them until
    // then. One that cannot be deleted is returned again by the next claimAll().
    for (const auto& journal : journals)
        journal.file.deleteFile();
}

//==================================================================================================
juce::MemoryBlock KWPresetsJournal::encode (const Entry& entry)
{
    juce::XmlElement change ("Change");
    change.setAttribute ("operation", operationName (entry.operation));
    change.setAttribute ("section", entry.section);
    // Stored as text, because milliseconds since 1970 do not fit a 32-bit int attribute.
    change.setAttribute ("time", juce::String (entry.time));

    if (entry.operation == Entry::Operation::bind)
        change.setAttribute ("padIndex", entry.padIndex);

    if (entry.preset != nullptr)
        change.addChildElement (new juce::XmlElement (*entry.preset));

    const auto payload = change.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto* text = payload.toRawUTF8();
    const auto size = payload.getNumBytesAsUTF8();

    // A frame is the magic, the payload's length in UTF-8 bytes, a space, its checksum in
    // hexadecimal and a newline, then the payload and a last newline.
    const auto header = juce::String (frameMagic) + juce::String ((juce::int64) size) + " "
                        + juce::String::toHexString ((juce::int64) checksum (text, size)) + "\n";

    juce::MemoryBlock bytes;
    bytes.append (header.toRawUTF8(), header.getNumBytesAsUTF8());
    bytes.append (text, size);
    bytes.append ("\n", 1);
    return bytes;
}

// Collects the frames that are whole and passes over everything else. A frame that fails a check
// is left out and the search resumes one byte after its start, so entries behind a damaged stretch
// are still found.
std::vector<KWPresetsJournal::Entry> KWPresetsJournal::decode (const void* data, size_t size)
{
    std::vector<Entry> entries;
    const auto* bytes = static_cast<const char*> (data);
    size_t position = 0;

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

        // The longest header encode() can write has 41 characters: 5 of magic, up to 19 digits, a
        // space and up to 16 hexadecimal digits. A newline much further away means the magic was
        // not the start of a frame.
        if (headerEnd >= size || headerEnd - start > 64)
            continue;

        const auto header = KWSafeXml::textFromBytes (bytes + start + frameMagicLength, headerEnd - start - frameMagicLength);
        const auto sizeText = header.upToFirstOccurrenceOf (" ", false, false);
        const auto hashText = header.fromFirstOccurrenceOf (" ", false, false);

        if (sizeText.isEmpty() || ! sizeText.containsOnly ("0123456789") || hashText.isEmpty() || ! hashText.containsOnly ("0123456789abcdef"))
            continue;

        const auto length = (size_t) sizeText.getLargeIntValue();
        const auto payload = headerEnd + 1;

        // length > size is tested first, because payload + length + 1 could wrap round for a huge
        // length. The closing newline must be there too, so a frame cut short at the end of the
        // data fails.
        if (length > size || payload + length + 1 > size || bytes[payload + length] != '\n')
            continue;

        if (juce::String::toHexString ((juce::int64) checksum (bytes + payload, length)) != hashText)
            continue;

        const auto element = KWSafeXml::parse (KWSafeXml::textFromBytes (bytes + payload, length));

        if (element == nullptr || ! element->hasTagName ("Change"))
            continue;

        Entry entry;
        const auto operation = element->getStringAttribute ("operation");
        // An unknown operation reads as add at this point, but the test on the operation's text
        // below leaves such an entry out.
        entry.operation = operation == "remove" ? Entry::Operation::remove
                                                : (operation == "bind" ? Entry::Operation::bind : Entry::Operation::add);
        entry.section = element->getStringAttribute ("section");
        entry.padIndex = element->getIntAttribute ("padIndex", 16);
        entry.time = element->getStringAttribute ("time").getLargeIntValue();

        if (auto* preset = element->getFirstChildElement())
            entry.preset = std::make_shared<juce::XmlElement> (*preset);

        if (entry.preset != nullptr && (operation == "add" || operation == "remove" || operation == "bind"))
            entries.push_back (std::move (entry));

        // Jumps over the whole frame, so a magic that happens to stand inside the payload is not
        // taken for another start.
        position = payload + length + 1;
    }

    return entries;
}
