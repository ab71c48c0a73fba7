#include "engine/KWScaleRecognizer.h"

#include "core/KWDeferNotifications.h"
#include "core/KWTheoryTables.h"
#include "engine/KWPitch.h"
#include "engine/KWSpectrumKernels.h"

#include <juce_dsp/juce_dsp.h>

#include <fftw3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace
{
constexpr int fftOrder = 14;
constexpr int fftSize = 1 << fftOrder;
constexpr int hopSize = 128;
constexpr int chunksPerWindow = fftSize / hopSize;

// Only bins 1..1023 can become peaks; their neighbours need magnitudes up to bin 1024.
constexpr int numPeakBins = 1024;
constexpr int numPeaks = 5;

// A window is analysed when its RMS reaches this share of the file's loudest window.
constexpr double relativeGate = 0.1;

// Below this RMS (-80 dBFS) the loudest window is digital near-silence: a few least-significant
// steps of 16-bit audio, or dither, with no music to find.
constexpr double nearSilence = 1.0e-4;

// Beyond this, a header is taken as hostile rather than as a real recording (it also keeps a
// frame inside the format readers' fixed conversion buffer).
constexpr unsigned int maxChannels = 64;

// Windows per task of the pool: large enough that hand-overs cost nothing, small enough that the
// last tasks of a file leave no core idle for long.
constexpr int windowsPerTask = 256;
constexpr int samplesPerTask = (windowsPerTask - 1) * hopSize + fftSize;

// Windows multiplied in one pass over the audio and the window table: each 64 KB table and
// audio line then comes from the second-level cache once per batch instead of once per window.
constexpr int windowsPerBatch = 4;

// Samples of each window of a batch multiplied before the next window's: the table's and the
// audio's lines are still in the first-level cache for the other windows of the batch.
constexpr int multiplySpan = 1024;

// Tasks finished ahead of the one being summed, per thread; bounds the memory of a run.
constexpr int tasksInFlightPerThread = 3;

// Seconds that FFTW may spend timing plans, once per process. A full measurement of the
// transform takes 0.3-0.5 s even on a busy machine; cut short at 0.2 s it settled on a plan
// about a fifth slower, paid again in every analysis.
constexpr double planningTimeLimit = 2.0;

// Sums that the first pass works on side by side.
constexpr int sumLanes = 8;

// Samples read at once by the first pass.
constexpr int scanBlockSize = 512 * hopSize;

// Bytes that a reader's stream fetches from the file at once.
constexpr int readBufferSize = 128 * 1024;

// A real file has a handful of chunks; a header with more is not followed to its end.
constexpr int maxChunks = 65536;

//==================================================================================================
/** A regular file, opened without blocking and read by position, so several threads can share it.
    Pipes, devices and folders are refused before they are opened: opening a pipe for reading
    waits for a writer, and opening a device may do anything.
*/
class RegularFile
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

/** What the format readers are shown of a file: its format chunk and the header of its audio
    chunk, rebuilt in memory, followed by the audio bytes that the file really holds.

    The readers parse metadata chunks by their declared sizes: a size that runs past the end of the
    file makes the WAV reader allocate it whole or loop for ever on a cut-off list, and a zero
    size before the audio makes it stop looking. None of that matters for the analysis, so only
    the two chunks it needs are passed on, wherever they stand in the file.
*/
struct AudioLayout
{
    juce::MemoryBlock header;
    juce::int64 audioStart = 0; // file position of the first byte after the header
    juce::int64 audioBytes = 0; // bytes from there that the file holds
    juce::int64 firstFrame = 0; // position of the first sample frame in the rebuilt view

    juce::int64 getTotalLength() const noexcept { return (juce::int64) header.getSize() + audioBytes; }

    static std::optional<AudioLayout> scan (const RegularFile& file)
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

    static std::optional<AudioLayout> scanWave (const RegularFile& file, bool isRF64)
    {
        Chunk format, data;
        std::optional<std::uint64_t> rf64DataLength;

        walk (
            file, [] (const std::uint8_t* c)
            { return (juce::int64) readLittleEndian32 (c + 4); },
            [&] (const std::uint8_t* c, juce::int64 payload, juce::int64& length)
            {
                if (isRF64 && std::memcmp (c, "ds64", 4) == 0 && length >= 28)
                {
                    std::uint8_t sizes[16] = {};

                    if (file.readAt (sizes, 16, payload) == 16)
                        rf64DataLength = readLittleEndian64 (sizes + 8);
                }
                else if (std::memcmp (c, "fmt ", 4) == 0 && format.payload < 0)
                {
                    format = { payload, length };
                }
                else if (std::memcmp (c, "data", 4) == 0 && data.payload < 0)
                {
                    if (isRF64 && length == 0xffffffff && rf64DataLength.has_value())
                        length = (juce::int64) std::min (*rf64DataLength, (std::uint64_t) std::numeric_limits<juce::int64>::max() / 2);

                    data = { payload, length };
                }

                return format.payload < 0 || data.payload < 0;
            });

        if (format.payload < 0 || data.payload < 0)
            return {};

        // The reader reads at most 40 bytes of the format (WAVE_FORMAT_EXTENSIBLE).
        auto formatBytes = readChunk (file, format, 40);

        if (formatBytes.size() & 1)
            formatBytes.push_back (0);

        AudioLayout layout;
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

    static std::optional<AudioLayout> scanAiff (const RegularFile& file, const std::uint8_t* formType)
    {
        Chunk common, sound;

        walk (
            file, [] (const std::uint8_t* c)
            { return (juce::int64) readBigEndian32 (c + 4); },
            [&] (const std::uint8_t* c, juce::int64 payload, juce::int64 length)
            {
                if (std::memcmp (c, "COMM", 4) == 0 && common.payload < 0)
                    common = { payload, length };
                else if (std::memcmp (c, "SSND", 4) == 0 && sound.payload < 0)
                    sound = { payload, length };

                return common.payload < 0 || sound.payload < 0;
            });

        if (common.payload < 0 || sound.payload < 0)
            return {};

        // The reader reads at most 22 bytes of the common chunk (with its compression type).
        auto commonBytes = readChunk (file, common, 22);
        const auto commonLength = commonBytes.size();

        if (commonBytes.size() & 1)
            commonBytes.push_back (0);

        AudioLayout layout;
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

/** One reader's view of an AudioLayout: its own position, the shared file and header. */
class LayoutStream : public juce::InputStream
{
public:
    LayoutStream (const RegularFile& f, const AudioLayout& l)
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
    const AudioLayout& layout;
    juce::int64 position = 0;

    // The format readers ask for a few kilobytes at a time; one system call fetches many of those.
    std::vector<char> buffer = std::vector<char> (readBufferSize);
    juce::int64 bufferStart = 0, bufferFill = 0;
};

//==================================================================================================
/** FFTW's planner keeps global state: plans are made and destroyed under this lock only. */
std::mutex& fftwPlannerLock()
{
    static std::mutex lock;
    return lock;
}

/** An out-of-place real-to-complex transform of fftSize points with windowsPerBatch inputs and one
    output, every buffer on a cache line so that no 512-bit access of the kernels straddles two
    (FFTW's own allocator aligns to 32 bytes only). One plan serves every input: they all have
    the same alignment.
*/
struct RealTransform
{
    RealTransform()
    {
        for (auto& input : inputs)
            input = static_cast<float*> (std::aligned_alloc (bufferAlignment, roundUp (sizeof (float) * (size_t) fftSize)));

        output = static_cast<fftwf_complex*> (std::aligned_alloc (bufferAlignment, roundUp (sizeof (fftwf_complex) * (size_t) (fftSize / 2 + 1))));

        if (std::all_of (inputs.begin(), inputs.end(), [] (auto* i)
                         { return i != nullptr; })
            && output != nullptr)
        {
            // FFTW times candidate plans the first time only, then remembers the best one for the
            // process; the limit only keeps a badly overloaded machine from stalling the first
            // analysis for long.
            const std::lock_guard<std::mutex> lock (fftwPlannerLock());
            fftwf_set_timelimit (planningTimeLimit);
            plan = fftwf_plan_dft_r2c_1d (fftSize, inputs[0], output, FFTW_MEASURE);
            fftwf_set_timelimit (FFTW_NO_TIMELIMIT);
        }

        if (plan == nullptr)
        {
            release();
            throw std::bad_alloc();
        }
    }

    ~RealTransform() { release(); }

    void release() noexcept
    {
        if (plan != nullptr)
        {
            const std::lock_guard<std::mutex> lock (fftwPlannerLock());
            fftwf_destroy_plan (plan);
            plan = nullptr;
        }

        for (auto& input : inputs)
        {
            std::free (input);
            input = nullptr;
        }

        std::free (output);
        output = nullptr;
    }

    /** Transforms inputs[index] into output. */
    void execute (int index) noexcept { fftwf_execute_dft_r2c (plan, inputs[(size_t) index], output); }

    static constexpr size_t bufferAlignment = 64;
    static size_t roundUp (size_t bytes) noexcept { return (bytes + bufferAlignment - 1) / bufferAlignment * bufferAlignment; }

    std::array<float*, windowsPerBatch> inputs {};
    fftwf_complex* output = nullptr;
    fftwf_plan plan = nullptr;

    JUCE_DECLARE_NON_COPYABLE (RealTransform)
};

/** Keeps the strongest distinct strengths of one window, strongest first; a strength equal to
    one already seen is dropped, so the lowest bin of equal peaks wins. Never allocates.
*/
struct PeakList
{
    void add (float strength, int bin) noexcept
    {
        for (int i = 0; i < count; ++i)
            if (strengths[(size_t) i] == strength)
                return;

        if (count == numPeaks && ! (strength > strengths[numPeaks - 1]))
            return;

        auto slot = count < numPeaks ? count++ : numPeaks - 1;

        while (slot > 0 && strengths[(size_t) slot - 1] < strength)
        {
            strengths[(size_t) slot] = strengths[(size_t) slot - 1];
            bins[(size_t) slot] = bins[(size_t) slot - 1];
            --slot;
        }

        strengths[(size_t) slot] = strength;
        bins[(size_t) slot] = bin;
    }

    std::array<float, numPeaks> strengths {};
    std::array<int, numPeaks> bins {};
    int count = 0;
};

/** Zeroed floats starting on a cache line: with hops of 128 samples, no window's vector loads
    then straddle two lines.
*/
class AlignedFloats
{
public:
    explicit AlignedFloats (size_t count)
        : size (count), storage (new float[count + alignment / sizeof (float)]())
    {
        auto address = reinterpret_cast<std::uintptr_t> (storage.get());
        samples = storage.get() + ((alignment - address % alignment) % alignment) / sizeof (float);
    }

    float* data() noexcept { return samples; }
    const float* data() const noexcept { return samples; }
    float* begin() noexcept { return samples; }
    float* end() noexcept { return samples + size; }

private:
    static constexpr std::uintptr_t alignment = 64;
    size_t size;
    std::unique_ptr<float[]> storage;
    float* samples = nullptr;
};

/** One window's gain to one profile bin. */
struct Contribution
{
    std::uint8_t bin = 0;
    float amount = 0.0f;
};

/** What a peak at each spectrum bin adds to the profile; a pitch class of `noPitch` adds nothing.
    A peak's gain depends on its bin's frequency alone, so it is worked out once per file rather
    than with a logarithm and a power for every peak of every window.
*/
struct PeakGains
{
    static constexpr std::uint8_t noPitch = 0xff;

    void prepare (float sampleRate) noexcept
    {
        const auto semitone = std::pow (2.0f, 1.0f / 12.0f);

        for (size_t bin = 0; bin < gains.size(); ++bin)
        {
            const auto f = (float) (bin + 1) * sampleRate / (float) fftSize;
            const auto note = KWPitch::frequencyToNote (f);

            if (note < 0 || note > 127)
            {
                gains[bin] = { noPitch, 0.0f };
                continue;
            }

            const auto onNote = KWPitch::noteToFrequency (note);
            const auto neighbour = f > onNote ? onNote * semitone : onNote / semitone;
            gains[bin] = { (std::uint8_t) (note % 12), std::abs (neighbour - f) / std::abs (neighbour - onNote) };
        }
    }

    std::array<Contribution, numPeakBins> gains {};
};

/** The contributions of one task's windows, in window order. */
struct TaskSlot
{
    TaskSlot()
        : counts ((size_t) windowsPerTask, 0), contributions ((size_t) (windowsPerTask * numPeaks)) {}

    enum class State
    {
        empty,
        complete, // every window of the task is in
        partial // a stop or a failure ended the task early
    };

    int task = -1;
    State state = State::empty;
    int windows = 0;
    std::vector<std::uint8_t> counts;
    std::vector<Contribution> contributions;
};

/** What every thread of one analysis reads; constant while the windows run. */
struct AnalysisInput
{
    AnalysisInput (const RegularFile& f, const AudioLayout& l, juce::AudioFormatManager& m)
        : file (f), layout (l), formats (m) {}

    const RegularFile& file;
    const AudioLayout& layout;
    juce::AudioFormatManager& formats;
    juce::int64 length = 0;
    juce::int64 numWindows = 0;
    int numTasks = 0;
    PeakGains peakGains;
    AlignedFloats window { (size_t) fftSize };
    std::vector<std::uint8_t> analysed; // per window: loud enough
};

std::unique_ptr<juce::AudioFormatReader> openReader (juce::AudioFormatManager& formats, const RegularFile& file, const AudioLayout& layout)
{
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::make_unique<LayoutStream> (file, layout)));
}

/** Reads channel 0 from `start` into dest; silence beyond the analysed length or where a read
    fails. False when the read failed.
*/
bool readChannel0 (juce::AudioFormatReader& reader, juce::int64 length, juce::int64 start, float* dest, int numSamples)
{
    const auto inFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, length - start);
    auto succeeded = true;

    if (inFile > 0 && ! reader.read (&dest, 1, start, inFile))
    {
        std::fill (dest, dest + inFile, 0.0f);
        succeeded = false;
    }

    std::fill (dest + inFile, dest + numSamples, 0.0f);
    return succeeded;
}

/** Turns windows into contributions; one per thread, with its own reader, audio and transform. */
class WindowAnalyser
{
public:
    explicit WindowAnalyser (const AnalysisInput& in)
        : input (in), reader (openReader (in.formats, in.file, in.layout)), audio ((size_t) samplesPerTask)
    {
        if (reader == nullptr)
            throw std::runtime_error ("the file no longer opens");
    }

    /** Fills the slot's windows and counts with the task's; false when `stop` ended it early. The
        caller publishes the slot's task and state.
    */
    bool process (int task, TaskSlot& slot, const std::atomic<bool>& stop)
    {
        const auto firstWindow = (juce::int64) task * windowsPerTask;
        const auto numWindows = (int) std::min ((juce::int64) windowsPerTask, input.numWindows - firstWindow);
        const auto anyLoud = std::any_of (input.analysed.begin() + firstWindow, input.analysed.begin() + firstWindow + numWindows, [] (auto a)
                                          { return a != 0; });

        if (anyLoud)
            readAudio (task);
        else
            lastTaskRead = -1;

        slot.windows = 0;
        auto* out = slot.contributions.data();

        for (int first = 0; first < numWindows; first += windowsPerBatch)
        {
            const auto batch = std::min (windowsPerBatch, numWindows - first);
            const auto* analysed = input.analysed.data() + firstWindow + first;
            applyWindow (audio.data() + first * hopSize, analysed, batch);

            for (int b = 0; b < batch; ++b)
            {
                if (stop.load (std::memory_order_relaxed))
                    return false;

                const auto before = out;

                if (analysed[b] != 0)
                    out = analyseWindow (b, out);

                const auto w = first + b;
                slot.counts[(size_t) w] = (std::uint8_t) (out - before);
                slot.windows = w + 1;
            }
        }

        return true;
    }

private:
    /** Fills `audio` with the task's samples. The tail of the previous task's audio is the head of
        the next one's, so when this thread read the task before, only the new samples are read.
        A failed read leaves the task silent, as a whole read of it would.
    */
    void readAudio (int task)
    {
        const auto start = (juce::int64) task * windowsPerTask * hopSize;
        constexpr int newSamples = windowsPerTask * hopSize;
        constexpr int carried = samplesPerTask - newSamples;
        bool succeeded;

        if (lastTaskRead >= 0 && task == lastTaskRead + 1)
        {
            std::memmove (audio.data(), audio.data() + newSamples, (size_t) carried * sizeof (float));
            succeeded = readChannel0 (*reader, input.length, start + carried, audio.data() + carried, newSamples);

            if (! succeeded)
                std::fill (audio.begin(), audio.end(), 0.0f);
        }
        else
        {
            succeeded = readChannel0 (*reader, input.length, start, audio.data(), samplesPerTask);
        }

        lastTaskRead = succeeded ? task : -1;
    }

    /** Fills the transform's inputs with the analysed ones of `count` windows that start at
        `samples`, one hop apart, each multiplied by the window table.
    */
    void applyWindow (const float* samples, const std::uint8_t* analysed, int count) noexcept
    {
        for (size_t i = 0; i < (size_t) fftSize; i += multiplySpan)
            for (int b = 0; b < count; ++b)
                if (analysed[b] != 0)
                    kernels.multiply (transform.inputs[(size_t) b] + i, samples + b * hopSize + i, input.window.data() + i, multiplySpan);
    }

    /** The contributions of the window in the transform's input `index`. */
    Contribution* analyseWindow (int index, Contribution* out) noexcept
    {
        transform.execute (index);

        // The mean of bins 1..numPeakBins, summed in four interleaved parts.
        std::array<float, 4> parts;
        kernels.magnitudes (magnitude.data(), parts.data(), &transform.output[0][0], magnitude.size(), (size_t) numPeakBins);
        const auto mean = ((parts[0] + parts[1]) + (parts[2] + parts[3])) / (float) numPeakBins;
        PeakList peaks;

        // A candidate where the slope changes sign at bin k + 1 and bin k is above the mean, in
        // ascending order of k.
        std::array<std::uint64_t, numPeakBins / 64> candidates;
        kernels.candidates (candidates.data(), magnitude.data(), mean, (size_t) numPeakBins);

        for (size_t word = 0; word < candidates.size(); ++word)
        {
            for (auto bits = candidates[word]; bits != 0; bits &= bits - 1)
            {
                const auto bin = word * 64 + (size_t) juce::countNumberOfBits ((juce::uint64) ((bits & (~bits + 1)) - 1));

                if (bin + 1 < numPeakBins)
                    peaks.add (magnitude[bin], (int) bin);
            }
        }

        for (int i = 0; i < peaks.count; ++i)
        {
            const auto& gain = input.peakGains.gains[(size_t) peaks.bins[(size_t) i]];

            if (gain.bin != PeakGains::noPitch)
                *out++ = gain;
        }

        return out;
    }

    const AnalysisInput& input;
    std::unique_ptr<juce::AudioFormatReader> reader;
    AlignedFloats audio;
    int lastTaskRead = -1; // the task whose samples `audio` holds, -1 for none
    RealTransform transform;

    const KWSpectrumKernels::Kernels& kernels = KWSpectrumKernels::best();

    // Bins up to numPeakBins + 1 and more, as the kernels' eight-bin steps and sums need.
    std::array<float, numPeakBins + 8> magnitude {};
};

/** The tasks of one analysis spread over a pool of threads, handed back in task order. */
class TaskPool
{
public:
    TaskPool (const AnalysisInput& in, int numThreads, const std::atomic<bool>& stopFlag)
        : input (in), stop (stopFlag), slots ((size_t) (numThreads * tasksInFlightPerThread))
    {
        try
        {
            for (int i = 0; i < numThreads; ++i)
                threads.emplace_back ([this]
                                      { work(); });
        }
        catch (...)
        {
            // Fewer threads than cores still finish every task.
            if (threads.empty())
                throw;
        }
    }

    ~TaskPool()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            abandoned = true;
        }

        spaceFreed.notify_all();

        for (auto& t : threads)
            t.join();
    }

    /** Waits for the task and returns its slot, or nullptr when a stop or a failure ended the run.
        The slot stays untouched until release().
    */
    const TaskSlot* next (int task)
    {
        auto& slot = slots[(size_t) task % slots.size()];
        std::unique_lock<std::mutex> lock (mutex);

        // Timed, since requestStop() sets its flag without telling anyone.
        while (slot.task != task && ! failed)
        {
            if (stop.load (std::memory_order_relaxed))
                return nullptr;

            taskDone.wait_for (lock, std::chrono::milliseconds (10));
        }

        return slot.task == task ? &slot : nullptr;
    }

    void release (int task)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            consumed = task + 1;
        }

        spaceFreed.notify_all();
    }

private:
    void work()
    {
        try
        {
            WindowAnalyser analyser (input);

            for (;;)
            {
                const auto task = nextTask.fetch_add (1);

                if (task >= input.numTasks)
                    return;

                auto& slot = slots[(size_t) task % slots.size()];

                {
                    std::unique_lock<std::mutex> lock (mutex);
                    spaceFreed.wait (lock, [&]
                                     { return abandoned || task < consumed + (int) slots.size(); });

                    if (abandoned)
                        return;
                }

                const auto complete = analyser.process (task, slot, stop);

                {
                    // Published under the lock, after the contents.
                    const std::lock_guard<std::mutex> lock (mutex);
                    slot.state = complete ? TaskSlot::State::complete : TaskSlot::State::partial;
                    slot.task = task;
                }

                taskDone.notify_all();

                if (! complete)
                    return;
            }
        }
        catch (...)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                failed = true;
            }

            taskDone.notify_all();
        }
    }

    const AnalysisInput& input;
    const std::atomic<bool>& stop;
    std::vector<TaskSlot> slots;
    std::vector<std::thread> threads;
    std::atomic<int> nextTask { 0 };

    std::mutex mutex;
    std::condition_variable taskDone, spaceFreed;
    int consumed = 0; // tasks handed back; guarded by mutex
    bool abandoned = false, failed = false; // guarded by mutex
};
} // namespace

//==================================================================================================
KWScaleRecognizer::KWScaleRecognizer()
{
    // Only WAV and AIFF: no other format reader is offered to dropped files.
    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::AiffAudioFormat(), false);

    for (int scale = 1; scale < numScales; ++scale)
    {
        for (int root = 0; root < 12; ++root)
        {
            int mask = 0;

            for (auto pitch : scaleTable[(size_t) scale].pitchMap)
                mask |= 1 << ((root + pitch) % 12);

            scaleMasks[mask].push_back ({ scale, root, 0.0f });
        }
    }
}

KWScaleRecognizer::~KWScaleRecognizer()
{
    alive.reset();
    stopRequested = true;

    if (worker.joinable())
        worker.join();
}

void KWScaleRecognizer::start (const juce::String& filePath)
{
    busy.setValue (true, decltype (busy)::notify);
    results.clear();

    const auto runId = ++lastRunId;

    try
    {
        // A run still going is superseded: it stops at its next block, so the wait is short
        // however much of its file is left, and its outcome is dropped when it arrives.
        if (worker.joinable())
        {
            stopRequested = true;
            worker.join();
        }

        stopRequested = false;

        // The token is taken here, on the message thread, which alone resets `alive`.
        std::weak_ptr<bool> token = alive;
        worker = std::thread ([this, filePath, runId, token]
                              { run (filePath, runId, token); });
    }
    catch (...)
    {
        std::vector<Result> none;
        finishRun (runId, false, none);
    }
}

void KWScaleRecognizer::requestStop() noexcept
{
    stopRequested = true;
}

bool KWScaleRecognizer::canHandle (const juce::String& filePath) const
{
    if (! juce::File::isAbsolutePath (filePath))
        return false;

    const juce::File file (filePath);

    for (auto* format : formatManager)
        if (format->canHandleFile (file))
            return true;

    return false;
}

//==================================================================================================
void KWScaleRecognizer::run (const juce::String& filePath, std::uint64_t runId, const std::weak_ptr<bool>& token)
{
    setDeferNotifications (true);

    std::vector<Result> ranking;
    auto succeeded = false;

    try
    {
        progress.setValue (0.0f, decltype (progress)::notify);
        ranking = rank (analyseFile (filePath).profile);
        succeeded = ! ranking.empty();
    }
    catch (...)
    {
        ranking.clear();
        succeeded = false;
    }

    deliver (runId, succeeded, std::move (ranking), token);
}

void KWScaleRecognizer::deliver (std::uint64_t runId, bool succeeded, std::vector<Result> ranking, const std::weak_ptr<bool>& token)
{
    try
    {
        auto handOver = std::make_shared<std::vector<Result>> (std::move (ranking));

        auto finish = [this, token, runId, succeeded, handOver]
        {
            if (token.lock() != nullptr)
                finishRun (runId, succeeded, *handOver);
        };

        if (juce::MessageManager::callAsync (std::move (finish)))
            return;
    }
    catch (...)
    {
    }

    // No message loop to hand over to: nobody can be listening, so only the flags are cleared.
    progress.setValue (0.0f, decltype (progress)::notify);
    busy.setValue (false, decltype (busy)::notify);
}

void KWScaleRecognizer::finishRun (std::uint64_t runId, bool succeeded, std::vector<Result>& ranking)
{
    // A superseded run was stopped part-way through a file nobody waits for any more.
    if (runId != lastRunId)
        return;

    if (succeeded)
        results.swap (ranking);

    progress.setValue (0.0f, decltype (progress)::notify);
    busy.setValue (false, decltype (busy)::notify);

    if (succeeded)
        analysisFinished.emit();
    else
        analysisFailed.emit();
}

//==================================================================================================
KWScaleRecognizer::Profile KWScaleRecognizer::computeChroma (const juce::String& filePath, int numThreads)
{
    return analyseFile (filePath, numThreads).profile;
}

KWScaleRecognizer::FileProfile KWScaleRecognizer::analyseFile (const juce::String& filePath, int numThreads)
{
    FileProfile result;

    if (! juce::File::isAbsolutePath (filePath))
        return result;

    const auto file = RegularFile::open (filePath);

    if (file == nullptr)
        return result;

    const auto layout = AudioLayout::scan (*file);

    if (! layout.has_value())
        return result;

    const auto reader = openReader (formatManager, *file, *layout);

    if (reader == nullptr)
        return result;

    const auto numChannels = reader->numChannels;
    const auto bitsPerSample = reader->bitsPerSample;
    const auto sampleRate = (float) reader->sampleRate;

    if (numChannels < 1 || numChannels > maxChannels
        || (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        || ! std::isfinite (sampleRate) || sampleRate <= 0.0f)
        return result;

    // A header may claim more frames than the file holds; only those are analysed.
    const auto bytesPerFrame = (juce::int64) (numChannels * bitsPerSample / 8);
    const auto framesInFile = std::max ((juce::int64) 0, layout->getTotalLength() - layout->firstFrame) / bytesPerFrame;
    const auto length = std::min (reader->lengthInSamples, framesInFile);

    if (length <= 0)
        return result;

    AnalysisInput input (*file, *layout, formatManager);
    input.length = length;
    input.numWindows = (length + hopSize - 1) / hopSize;
    input.numTasks = (int) ((input.numWindows + windowsPerTask - 1) / windowsPerTask);
    input.peakGains.prepare (sampleRate);

    // First pass: the energy of every 128-sample chunk of channel 0, then of every window.
    {
        // Room for the chunks of every window of the last group of sumLanes windows.
        std::vector<double> chunkEnergy ((size_t) (input.numWindows + chunksPerWindow + sumLanes), 0.0);
        std::vector<float> block ((size_t) scanBlockSize);

        for (juce::int64 start = 0; start < length; start += scanBlockSize)
        {
            if (stopRequested.load (std::memory_order_relaxed))
                return result;

            readChannel0 (*reader, length, start, block.data(), scanBlockSize);

            // Several chunks at once, each summed in its own order: the sums are those of one
            // chunk after the other, without waiting for each addition before the next.
            for (int c = 0; c < scanBlockSize / hopSize && start + c * hopSize < length; c += sumLanes)
            {
                std::array<double, sumLanes> sums {};
                const auto* s = block.data() + c * hopSize;

                // Unrolled, so that the sums stay in registers rather than in memory.
                for (int i = 0; i < hopSize; ++i)
#pragma GCC unroll 8
                    for (int lane = 0; lane < sumLanes; ++lane)
                        sums[(size_t) lane] += (double) s[lane * hopSize + i] * (double) s[lane * hopSize + i];

                for (int lane = 0; lane < sumLanes && start + (c + lane) * hopSize < length; ++lane)
                    chunkEnergy[(size_t) (start / hopSize + c + lane)] = sums[(size_t) lane];
            }
        }

        std::vector<double> windowRms ((size_t) input.numWindows);
        double loudest = 0.0;

        // As above, several windows at once, each summed from its first chunk to its last.
        for (size_t w = 0; w < windowRms.size(); w += sumLanes)
        {
            std::array<double, sumLanes> energies {};

            for (size_t c = 0; c < chunksPerWindow; ++c)
#pragma GCC unroll 8
                for (size_t lane = 0; lane < sumLanes; ++lane)
                    energies[lane] += chunkEnergy[w + lane + c];

            for (size_t lane = 0; lane < sumLanes && w + lane < windowRms.size(); ++lane)
            {
                windowRms[w + lane] = std::sqrt (energies[lane] / (double) fftSize);
                loudest = std::max (loudest, windowRms[w + lane]);
            }
        }

        result.loudness = (float) loudest;

        if (! (loudest >= nearSilence))
            return result;

        input.analysed.resize (windowRms.size());

        for (size_t w = 0; w < windowRms.size(); ++w)
            input.analysed[w] = windowRms[w] >= relativeGate * loudest ? 1 : 0;
    }

    std::fill (input.window.begin(), input.window.end(), 1.0f);
    juce::dsp::WindowingFunction<float> (fftSize, juce::dsp::WindowingFunction<float>::blackmanHarris, true)
        .multiplyWithWindowingTable (input.window.data(), (size_t) fftSize);

    if (numThreads <= 0)
        numThreads = (int) std::max (1u, std::thread::hardware_concurrency());

    numThreads = std::min (numThreads, input.numTasks);

    // The contributions of each window go into the profile in window order, whichever thread
    // found them: the profile is the same to the bit for every number of threads.
    auto& profile = result.profile;

    const auto addToProfile = [&] (int task, const TaskSlot& slot)
    {
        const auto* c = slot.contributions.data();

        for (int w = 0; w < slot.windows; ++w)
        {
            const auto offset = ((juce::int64) task * windowsPerTask + w) * hopSize;

            if (stopRequested.load (std::memory_order_relaxed))
                return false;

            progress.setValue ((float) ((double) offset / (double) length), decltype (progress)::notify);

            for (auto end = c + slot.counts[(size_t) w]; c != end; ++c)
                profile[c->bin] += c->amount;
        }

        return slot.state == TaskSlot::State::complete;
    };

    std::unique_ptr<TaskPool> pool;

    if (numThreads > 1)
    {
        try
        {
            pool = std::make_unique<TaskPool> (input, numThreads, stopRequested);
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the windows run on this one.
        }
    }

    if (pool == nullptr)
    {
        WindowAnalyser analyser (input);
        TaskSlot slot;

        for (int task = 0; task < input.numTasks; ++task)
        {
            slot.state = analyser.process (task, slot, stopRequested) ? TaskSlot::State::complete : TaskSlot::State::partial;

            if (! addToProfile (task, slot))
                break;
        }

        return result;
    }

    for (int task = 0; task < input.numTasks; ++task)
    {
        const auto* slot = pool->next (task);

        if (slot == nullptr || ! addToProfile (task, *slot))
            break;

        pool->release (task);
    }

    return result;
}

//==================================================================================================
std::vector<KWScaleRecognizer::Result> KWScaleRecognizer::rank (const Profile& profile) const
{
    const auto strongest = *std::max_element (profile.begin(), profile.end());

    if (! (strongest >= 1.0f))
        return {};

    Profile normalised;

    for (size_t p = 0; p < 12; ++p)
        normalised[p] = profile[p] / strongest;

    // Distance to mask; a mask at a distance already taken is left out with all its pairs.
    std::map<float, int> byDistance;

    for (const auto& [mask, pairs] : scaleMasks)
    {
        Profile maskProfile;

        for (size_t p = 0; p < 12; ++p)
            maskProfile[p] = (mask & (1 << p)) != 0 ? 1.0f : 0.0f;

        auto weight = scaleSizeWeight (0);

        for (const auto& pair : pairs)
            weight = std::min (weight, scaleSizeWeight (pair.scale));

        byDistance.emplace (profileDistance (maskProfile, normalised) * weight, mask);
    }

    std::vector<Result> ranking;

    for (const auto& [distance, mask] : byDistance)
        for (const auto& pair : scaleMasks.at (mask))
            ranking.push_back ({ pair.scale, pair.root, distance });

    return ranking;
}

float KWScaleRecognizer::scaleSizeWeight (int scaleRow) noexcept
{
    if (scaleRow <= 0)
        return 1000.0f;
    if (scaleRow <= 2)
        return 1.0f;
    if (scaleRow <= 4)
        return 1.5f;
    if (scaleRow <= 8)
        return 2.0f;
    if (scaleRow <= 14)
        return 2.5f;
    return 3.0f;
}

float KWScaleRecognizer::profileDistance (const Profile& maskProfile, const Profile& profile) noexcept
{
    float sum = 0.0f;
    int notes = 0;

    for (size_t p = 0; p < 12; ++p)
    {
        sum += std::abs (profile[p] - maskProfile[p]);

        if (maskProfile[p] > 0.1f)
            ++notes;
    }

    if (notes == 0)
        return std::numeric_limits<float>::infinity();

    return sum / (float) (notes * notes);
}
