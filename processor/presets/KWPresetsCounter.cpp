#include "processor/presets/KWPresetsCounter.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include "core/KWFileLock.h"
#include "core/KWRegularFile.h"
#include "processor/presets/KWPresetsStatus.h"
#include "processor/presets/KWPresetsXml.h"

juce::File KWPresetsCounter::fileFor (const juce::File& presetsFile)
{
    return presetsFile.getSiblingFile (presetsFile.getFileName() + ".counter");
}

juce::int64 KWPresetsCounter::recordOf (const juce::File& presetsFile)
{
    // Never waiting on a fifo, never reading a device: only a regular file holds a record.
    const auto opened = KWRegularFile::open (presetsFile, KWRegularFile::forReading, KWRegularFile::Links::followToRegularFile);

    if (! opened)
        return 0;

    // The root's tag comes after the XML declaration, within the first few hundred bytes.
    char head[512];
    const auto got = ::pread (opened.getDescriptor(), head, sizeof (head), 0);
    return got > 0 ? KWPresetsXml::recordIn (head, (size_t) got) : 0;
}

KWPresetsCounter::KWPresetsCounter (const juce::File& presetsFile, Floor floorToUse)
    : file (fileFor (presetsFile)), floor (std::move (floorToUse))
{
}

KWPresetsCounter::Outcome KWPresetsCounter::locked (const std::function<Outcome (int fd)>& fn, int timeoutMs) const
{
    const KWFileLock lock (file, timeoutMs, "presets counter");

    if (lock.getStatus() == KWFileLock::Status::busy)
        return { Status::busy, "The presets counter \"" + file.getFileName() + "\" is busy.", {} };

    if (! lock.isHeld())
        return { Status::unusable, lock.getError(), lock.getReason() };

    heldFd = lock.getDescriptor();
    auto result = fn (heldFd);
    heldFd = -1;
    return result;
}

juce::int64 KWPresetsCounter::last (int fd) const
{
    char text[32];
    const auto got = ::pread (fd, text, sizeof (text), 0);
    const auto read = got > 0 ? std::string_view (text, (size_t) got) : std::string_view();
    const auto value = KWPresetsXml::numberIn (read.substr (0, read.find_first_not_of ("0123456789")));

    // The counter file is not the only record of the numbers given: whatever happened to it (lost,
    // emptied, garbage, a copy put back), no number in use is given again.
    return juce::jmax (value, floor ? floor() : (juce::int64) 0);
}

bool KWPresetsCounter::store (int fd, juce::int64 value) const
{
    const auto text = juce::String (value) + "\n";
    const auto size = (size_t) text.getNumBytesAsUTF8();

    // Synced before any change carries the number.
    return ::pwrite (fd, text.toRawUTF8(), size, 0) == (ssize_t) size && ::ftruncate (fd, (off_t) size) == 0 && ::fdatasync (fd) == 0;
}

KWPresetsCounter::Outcome KWPresetsCounter::take (int count, const std::function<KWAtomicFile::Result (juce::int64 first)>& write, int timeoutMs) const
{
    return locked ([&] (int fd) -> Outcome
                   {
        const auto before = last (fd);

        // Never past the last number there may be (no counter comes near it).
        if (count < 0 || before > KWPresetsXml::maxNumber - count)
        {
            const auto message = "The presets counter \"" + file.getFileName() + "\" has no numbers left.";
            return { Status::failed, message, message };
        }

        if (! store (fd, before + count))
        {
            const auto error = errno;
            return { Status::failed, KWAtomicFile::describeError ("Cannot write the presets counter", file, error), juce::String::fromUTF8 (std::strerror (error)) };
        }

        const auto written = write (before + 1);

        // Nobody took a number meanwhile: the ones of a change that was not written are free again.
        if (! written)
        {
            store (fd, before);
            return { Status::failed, written.error, written.reason };
        }

        return { Status::done, {}, {} }; },
                   timeoutMs);
}

KWPresetsCounter::Outcome KWPresetsCounter::whileLocked (const std::function<void()>& fn, int timeoutMs) const
{
    return locked ([&] (int) -> Outcome
                   {
        fn();
        return { Status::done, {}, {} }; },
                   timeoutMs);
}

juce::int64 KWPresetsCounter::takeWhileLocked (int count) const
{
    jassert (heldFd >= 0);
    const auto before = last (heldFd);

    if (count < 0 || before > KWPresetsXml::maxNumber - count)
        return -1;

    return store (heldFd, before + count) ? before + 1 : -1;
}
