#include "engine/KWAudioFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace
{
// Beyond this, a header is taken as hostile rather than as a real recording (it also keeps a
// frame inside the format readers' fixed conversion buffer).
constexpr unsigned int maxChannels = 64;

// Bytes that a reader's stream fetches from the file at once.
constexpr int readBufferSize = 128 * 1024;

// A real file has a handful of chunks; a header with more is not followed to its end.
constexpr int maxChunks = 65536;

std::uint32_t readLittleEndian32 (const std::uint8_t* p) noexcept
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

std::uint64_t readLittleEndian64 (const std::uint8_t* p) noexcept
{
    return (std::uint64_t) readLittleEndian32 (p) | ((std::uint64_t) readLittleEndian32 (p + 4) << 32);
}

std::uint32_t readBigEndian32 (const std::uint8_t* p) noexcept
{
    return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | (std::uint32_t) p[3];
}

void appendLittleEndian (juce::MemoryOutputStream& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.writeByte ((char) (value >> (8 * i)));
}

void appendBigEndian (juce::MemoryOutputStream& out, std::uint64_t value, int bytes)
{
    for (int i = bytes; --i >= 0;)
        out.writeByte ((char) (value >> (8 * i)));
}
} // namespace

//==================================================================================================
/** A regular file, opened without blocking and read by position, so several threads can share it.
    Pipes, devices and folders are refused before they are opened: opening a pipe for reading
    waits for a writer, and opening a device may do anything.
*/
class KWAudioFile::RegularFile
{
public:
    static std::unique_ptr<RegularFile> open (const juce::String& path)
    {
        struct stat info = {};

        if (::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            return {};

        // O_NONBLOCK: should the path become a pipe after the check, the open still returns.
        const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

        if (fd < 0)
            return {};

        std::unique_ptr<RegularFile> file (new RegularFile (fd));

        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size < 0)
            return {};

        file->size = (juce::int64) info.st_size;
        return file;
    }

    ~RegularFile() { ::close (fd); }

    juce::int64 getSize() const noexcept { return size; }

    /** Reads up to `bytes` bytes at `position`; fewer at the end of the file or on an error. */
    juce::int64 readAt (void* dest, juce::int64 bytes, juce::int64 position) const noexcept
    {
        juce::int64 done = 0;

        while (done < bytes)
        {
            const auto got = ::pread (fd, static_cast<char*> (dest) + done, (size_t) (bytes - done), (off_t) (position + done));

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break;

            done += (juce::int64) got;
        }

        return done;
    }

private:
    explicit RegularFile (int descriptor) noexcept
        : fd (descriptor) {}

    int fd = -1;
    juce::int64 size = 0;

    JUCE_DECLARE_NON_COPYABLE (RegularFile)
};

//==================================================================================================

/** What the format readers are shown of a file: its format chunk and the header of its audio
    chunk, rebuilt in memory, followed by the audio bytes that the file really holds.

    The readers parse metadata chunks by their declared sizes: a size that runs past the end of the
    file makes the WAV reader allocate it whole or loop for ever on a cut-off list, and a zero
    size before the audio makes it stop looking. None of that matters for the analysis, so only
    the two chunks it needs are passed on, wherever they stand in the file.
*/
struct KWAudioFile::Layout
{
    juce::MemoryBlock header;
    juce::int64 audioStart = 0; // file position of the first byte after the header
    juce::int64 audioBytes = 0; // bytes from there that the file holds
    juce::int64 firstFrame = 0; // position of the first sample frame in the rebuilt view

    juce::int64 getTotalLength() const noexcept { return (juce::int64) header.getSize() + audioBytes; }

    static std::optional<Layout> scan (const RegularFile& file)
    {
        std::uint8_t head[12] = {};

        if (file.readAt (head, 12, 0) != 12)
            return {};

        if ((std::memcmp (head, "RIFF", 4) == 0 || std::memcmp (head, "RF64", 4) == 0) && std::memcmp (head + 8, "WAVE", 4) == 0)
            return scanWave (file, std::memcmp (head, "RF64", 4) == 0);

        if (std::memcmp (head, "FORM", 4) == 0 && (std::memcmp (head + 8, "AIFF", 4) == 0 || std::memcmp (head + 8, "AIFC", 4) == 0))
            return scanAiff (file, head + 8);

        return {};
    }

private:
    struct Chunk
    {
        juce::int64 payload = -1; // file position of the chunk's contents; -1 when absent
        juce::int64 declared = 0; // its declared length
    };

    /** Walks the chunks from position 12 until `done` says both wanted chunks are found, a chunk
        runs past the end of the file, or the file ends.
    */
    template <typename ChunkLength, typename Visit>
    static void walk (const RegularFile& file, ChunkLength&& lengthOf, Visit&& visit)
    {
        const auto fileSize = file.getSize();
        juce::int64 position = 12;

        for (int i = 0; i < maxChunks && position + 8 <= fileSize; ++i)
        {
            std::uint8_t chunk[8] = {};

            if (file.readAt (chunk, 8, position) != 8)
                return;

            auto length = lengthOf (chunk);

            if (! visit (chunk, position + 8, length))
                return;

            position += 8 + length + (length & 1);

            if (position > fileSize)
                return;
        }
    }

    static std::vector<std::uint8_t> readChunk (const RegularFile& file, const Chunk& chunk, juce::int64 maxBytes)
    {
        std::vector<std::uint8_t> bytes ((size_t) std::min (chunk.declared, maxBytes), 0);
        file.readAt (bytes.data(), (juce::int64) bytes.size(), chunk.payload);
        return bytes; // a cut-off chunk reads as zeros where the file ends, as the readers read it
    }

    static std::optional<Layout> scanWave (const RegularFile& file, bool isRF64)
    {
        Chunk format, data;
        std::optional<std::uint64_t> rf64DataLength;

        walk (
            file, [] (const std::uint8_t* c)
            { return (juce::int64) readLittleEndian32 (c + 4); },
            [&] (const std::uint8_t* c, juce::int64 payload, juce::int64& chunkLength)
            {
                if (isRF64 && std::memcmp (c, "ds64", 4) == 0 && chunkLength >= 28)
                {
                    std::uint8_t sizes[16] = {};

                    if (file.readAt (sizes, 16, payload) == 16)
                        rf64DataLength = readLittleEndian64 (sizes + 8);
                }
                else if (std::memcmp (c, "fmt ", 4) == 0 && format.payload < 0)
                {
                    format = { payload, chunkLength };
                }
                else if (std::memcmp (c, "data", 4) == 0 && data.payload < 0)
                {
                    if (isRF64 && chunkLength == 0xffffffff && rf64DataLength.has_value())
                        chunkLength = (juce::int64) std::min (*rf64DataLength, (std::uint64_t) std::numeric_limits<juce::int64>::max() / 2);

                    data = { payload, chunkLength };
                }

                return format.payload < 0 || data.payload < 0;
            });

        if (format.payload < 0 || data.payload < 0)
            return {};

        // The reader reads at most 40 bytes of the format (WAVE_FORMAT_EXTENSIBLE).
        auto formatBytes = readChunk (file, format, 40);

        if (formatBytes.size() & 1)
            formatBytes.push_back (0);

        Layout layout;
        layout.audioStart = data.payload;
        layout.audioBytes = std::max ((juce::int64) 0, std::min (data.declared, file.getSize() - data.payload));

        // Always RF64, so the audio's length is not limited to 32 bits.
        const auto headerSize = (juce::int64) (12 + 8 + 28 + 8 + formatBytes.size() + 8);
        juce::MemoryOutputStream out (layout.header, false);
        out.write ("RF64", 4);
        appendLittleEndian (out, 0xffffffff, 4);
        out.write ("WAVE", 4);
        out.write ("ds64", 4);
        appendLittleEndian (out, 28, 4);
        appendLittleEndian (out, (std::uint64_t) (headerSize + layout.audioBytes - 8), 8);
        appendLittleEndian (out, (std::uint64_t) layout.audioBytes, 8);
        appendLittleEndian (out, 0, 8);
        appendLittleEndian (out, 0, 4);
        out.write ("fmt ", 4);
        appendLittleEndian (out, (std::uint64_t) std::min (format.declared, (juce::int64) 40), 4);
        out.write (formatBytes.data(), formatBytes.size());
        out.write ("data", 4);
        appendLittleEndian (out, 0xffffffff, 4);
        out.flush();

        jassert ((juce::int64) layout.header.getSize() == headerSize);
        layout.firstFrame = headerSize;
        return layout;
    }

    static std::optional<Layout> scanAiff (const RegularFile& file, const std::uint8_t* formType)
    {
        Chunk common, sound;

        walk (
            file, [] (const std::uint8_t* c)
            { return (juce::int64) readBigEndian32 (c + 4); },
            [&] (const std::uint8_t* c, juce::int64 payload, juce::int64 chunkLength)
            {
                if (std::memcmp (c, "COMM", 4) == 0 && common.payload < 0)
                    common = { payload, chunkLength };
                else if (std::memcmp (c, "SSND", 4) == 0 && sound.payload < 0)
                    sound = { payload, chunkLength };

                return common.payload < 0 || sound.payload < 0;
            });

        if (common.payload < 0 || sound.payload < 0)
            return {};

        // The reader reads at most 22 bytes of the common chunk (with its compression type).
        auto commonBytes = readChunk (file, common, 22);
        const auto commonLength = commonBytes.size();

        if (commonBytes.size() & 1)
            commonBytes.push_back (0);

        Layout layout;
        layout.audioStart = sound.payload;
        layout.audioBytes = std::max ((juce::int64) 0, std::min (sound.declared, file.getSize() - sound.payload));

        const auto headerSize = (juce::int64) (12 + 8 + commonBytes.size() + 8);
        juce::MemoryOutputStream out (layout.header, false);
        out.write ("FORM", 4);
        appendBigEndian (out, (std::uint64_t) std::min (headerSize + layout.audioBytes - 8, (juce::int64) 0x7fffffff), 4);
        out.write (formType, 4);
        out.write ("COMM", 4);
        appendBigEndian (out, commonLength, 4);
        out.write (commonBytes.data(), commonBytes.size());
        out.write ("SSND", 4);
        appendBigEndian (out, (std::uint64_t) std::min (layout.audioBytes, (juce::int64) 0xffffffff), 4);
        out.flush();

        // The sound chunk starts with an offset to the first frame and a block size.
        std::uint8_t offset[4] = {};

        if (file.readAt (offset, 4, sound.payload) != 4)
            return {};

        jassert ((juce::int64) layout.header.getSize() == headerSize);
        layout.firstFrame = headerSize + 8 + (juce::int64) (std::int32_t) readBigEndian32 (offset);
        return layout;
    }
};

/** One reader's view of an Layout: its own position, the shared file and header. */
class KWAudioFile::LayoutStream : public juce::InputStream
{
public:
    LayoutStream (const RegularFile& f, const Layout& l)
        : file (f), layout (l) {}

    juce::int64 getTotalLength() override { return layout.getTotalLength(); }
    bool isExhausted() override { return position >= layout.getTotalLength(); }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, layout.getTotalLength(), newPosition);
        return true;
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        auto* dest = static_cast<char*> (destBuffer);
        const auto wanted = std::min ((juce::int64) std::max (maxBytesToRead, 0), layout.getTotalLength() - position);
        juce::int64 done = 0;

        while (done < wanted)
        {
            if (position >= bufferStart && position < bufferStart + bufferFill)
            {
                const auto n = std::min (wanted - done, bufferStart + bufferFill - position);
                std::memcpy (dest + done, buffer.data() + (position - bufferStart), (size_t) n);
                done += n;
                position += n;
                continue;
            }

            // A read as large as the buffer gains nothing from it.
            if (wanted - done >= (juce::int64) buffer.size())
            {
                const auto n = fetch (dest + done, wanted - done, position);
                done += n;
                position += n;
                break;
            }

            bufferStart = position;
            bufferFill = fetch (buffer.data(), std::min ((juce::int64) buffer.size(), layout.getTotalLength() - position), position);

            if (bufferFill <= 0)
                break;
        }

        return (int) done;
    }

private:
    /** Reads up to `bytes` of the layout's stream at `at`; fewer where the file ends or fails. */
    juce::int64 fetch (char* dest, juce::int64 bytes, juce::int64 at) const noexcept
    {
        const auto headerSize = (juce::int64) layout.header.getSize();
        juce::int64 done = 0;

        if (at < headerSize && bytes > 0)
        {
            done = std::min (bytes, headerSize - at);
            std::memcpy (dest, static_cast<const char*> (layout.header.getData()) + at, (size_t) done);
        }

        if (done < bytes)
            done += file.readAt (dest + done, bytes - done, layout.audioStart + at + done - headerSize);

        return done;
    }

    const RegularFile& file;
    const Layout& layout;
    juce::int64 position = 0;

    // The format readers ask for a few kilobytes at a time; one system call fetches many of those.
    std::vector<char> buffer = std::vector<char> (readBufferSize);
    juce::int64 bufferStart = 0, bufferFill = 0;
};

//==================================================================================================
KWAudioFile::KWAudioFile (std::unique_ptr<RegularFile> f, std::unique_ptr<Layout> l, juce::AudioFormatManager& m)
    : file (std::move (f)), layout (std::move (l)), formats (m)
{
}

KWAudioFile::~KWAudioFile() = default;

std::unique_ptr<KWAudioFile> KWAudioFile::open (const juce::String& path, juce::AudioFormatManager& formats)
{
    if (! juce::File::isAbsolutePath (path))
        return {};

    auto file = RegularFile::open (path);

    if (file == nullptr)
        return {};

    auto layout = Layout::scan (*file);

    if (! layout.has_value())
        return {};

    std::unique_ptr<KWAudioFile> audio (new KWAudioFile (std::move (file), std::make_unique<Layout> (std::move (*layout)), formats));
    audio->reader = audio->createReader();

    if (audio->reader == nullptr)
        return {};

    const auto& reader = *audio->reader;
    const auto numChannels = reader.numChannels;
    const auto bitsPerSample = reader.bitsPerSample;
    const auto sampleRate = (float) reader.sampleRate;

    if (numChannels < 1 || numChannels > maxChannels
        || (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        || ! std::isfinite (sampleRate) || sampleRate <= 0.0f)
        return {};

    // A header may claim more frames than the file holds; only those are analysed.
    const auto bytesPerFrame = (juce::int64) (numChannels * bitsPerSample / 8);
    const auto framesInFile = std::max ((juce::int64) 0, audio->layout->getTotalLength() - audio->layout->firstFrame) / bytesPerFrame;
    audio->length = std::min (reader.lengthInSamples, framesInFile);
    audio->sampleRate = sampleRate;

    if (audio->length <= 0)
        return {};

    return audio;
}

std::unique_ptr<juce::AudioFormatReader> KWAudioFile::createReader() const
{
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::make_unique<LayoutStream> (*file, *layout)));
}

bool KWAudioFile::readChannel0 (juce::AudioFormatReader& fileReader, juce::int64 start, float* dest, int numSamples) const
{
    const auto inFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, length - start);
    auto succeeded = true;

    if (inFile > 0 && ! fileReader.read (&dest, 1, start, inFile))
    {
        std::fill (dest, dest + inFile, 0.0f);
        succeeded = false;
    }

    std::fill (dest + inFile, dest + numSamples, 0.0f);
    return succeeded;
}
