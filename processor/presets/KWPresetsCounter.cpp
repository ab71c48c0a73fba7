#include "processor/presets/KWPresetsCounter.h"

#include <cerrno>
#include <limits>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "core/KWFileLock.h"

namespace
{
juce::int64 decimalValue (std::string_view digits)
{
    juce::int64 value = 0;

    for (auto c : digits)
    {
        if (c < '0' || c > '9' || value > (std::numeric_limits<juce::int64>::max() - 9) / 10)
            return -1;

        value = value * 10 + (c - '0');
    }

    return digits.empty() ? -1 : value;
}
} // namespace

juce::File KWPresetsCounter::fileFor (const juce::File& presetsFile)
{
    return presetsFile.getSiblingFile (presetsFile.getFileName() + ".counter");
}

juce::int64 KWPresetsCounter::recordIn (const char* data, size_t size)
{
    const std::string_view text (data, size);
    const auto root = text.find ("<Presets");

    if (root == std::string_view::npos)
        return 0;

    const auto end = text.find ('>', root);
    const auto tag = text.substr (root, end == std::string_view::npos ? std::string_view::npos : end - root);
    const auto name = std::string (" ") + recordAttribute + "=\"";
    const auto at = tag.find (name);

    if (at == std::string_view::npos)
        return 0;

    const auto from = at + name.size();
    const auto close = tag.find ('"', from);

    if (close == std::string_view::npos)
        return 0;

    return juce::jmax ((juce::int64) 0, decimalValue (tag.substr (from, close - from)));
}

juce::int64 KWPresetsCounter::recordOf (const juce::File& presetsFile)
{
    const auto fd = ::open (presetsFile.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return 0;

    // The root's tag comes after the XML declaration, within the first few hundred bytes.
    char head[512];
    const auto got = ::pread (fd, head, sizeof (head), 0);
    ::close (fd);
    return got > 0 ? recordIn (head, (size_t) got) : 0;
}

KWPresetsCounter::KWPresetsCounter (const juce::File& presetsFile)
    : presets (presetsFile), file (fileFor (presetsFile))
{
}

KWAtomicFile::Result KWPresetsCounter::locked (const std::function<KWAtomicFile::Result (int fd)>& fn) const
{
    // Held by others only for a few small writes.
    const KWFileLock lock (file, lockTimeoutMs, "presets counter");

    if (lock.getStatus() == KWFileLock::Status::busy)
        return KWAtomicFile::Result::failure ("The presets counter \"" + file.getFullPathName() + "\" stays locked.");

    if (! lock.isHeld())
        return KWAtomicFile::Result::failure (lock.getError());

    heldFd = lock.getDescriptor();
    auto result = fn (heldFd);
    heldFd = -1;
    return result;
}

juce::int64 KWPresetsCounter::last (int fd) const
{
    char text[32];
    const auto got = ::pread (fd, text, sizeof (text), 0);
    auto value = got > 0 ? decimalValue (std::string_view (text, (size_t) got).substr (0, std::string_view (text, (size_t) got).find_first_not_of ("0123456789"))) : 0;

    // Never below what the presets file says was merged: a counter that went back (lost, or a
    // copy put back) would hand out numbers that look merged already.
    return juce::jmax (value, recordOf (presets));
}

bool KWPresetsCounter::store (int fd, juce::int64 value) const
{
    const auto text = juce::String (value) + "\n";
    const auto size = (size_t) text.getNumBytesAsUTF8();

    // Synced before any change carries the number, so that no number is ever given twice.
    return ::pwrite (fd, text.toRawUTF8(), size, 0) == (ssize_t) size && ::ftruncate (fd, (off_t) size) == 0 && ::fdatasync (fd) == 0;
}

KWAtomicFile::Result KWPresetsCounter::take (int count, const std::function<KWAtomicFile::Result (juce::int64 first)>& write) const
{
    return locked ([&] (int fd)
                   {
        const auto before = last (fd);

        if (! store (fd, before + count))
            return KWAtomicFile::Result::failure (KWAtomicFile::describeError ("Cannot write the presets counter", file, errno));

        auto written = write (before + 1);

        // Nobody took a number meanwhile: the ones of a change that was not written are free again.
        if (! written)
            store (fd, before);

        return written; });
}

KWAtomicFile::Result KWPresetsCounter::whileLocked (const std::function<void()>& fn) const
{
    return locked ([&] (int)
                   {
        fn();
        return KWAtomicFile::Result::success(); });
}

juce::int64 KWPresetsCounter::takeWhileLocked (int count) const
{
    jassert (heldFd >= 0);
    const auto before = last (heldFd);
    return store (heldFd, before + count) ? before + 1 : -1;
}
