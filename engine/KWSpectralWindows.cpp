#include "engine/KWSpectralWindows.h"

#include "engine/KWPitch.h"
#include "engine/KWSpectrumKernels.h"

#include <juce_dsp/juce_dsp.h>

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace
{
constexpr int fftSize = KWSpectralWindows::fftSize;
constexpr int hopSize = KWSpectralWindows::hopSize;
constexpr int windowsPerTask = KWSpectralWindows::windowsPerTask;
constexpr int samplesPerTask = (windowsPerTask - 1) * hopSize + fftSize;

// Windows multiplied in one pass over the audio and the window table: each 64 KB table and
// audio line then comes from the second-level cache once per batch instead of once per window.
constexpr int windowsPerBatch = 4;

// Samples of each window of a batch multiplied before the next window's: the table's and the
// audio's lines are still in the first-level cache for the other windows of the batch.
constexpr int multiplySpan = 1024;

// Seconds that FFTW may spend timing plans, once per process. A full measurement of the
// transform takes 0.3-0.5 s even on a busy machine; cut short at 0.2 s it settled on a plan
// about a fifth slower, paid again in every analysis.
constexpr double planningTimeLimit = 2.0;

using Contribution = KWSpectralWindows::Contribution;

/** FFTW's planner keeps global state: plans are made and destroyed under this lock only. */
std::mutex& fftwPlannerLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

//==================================================================================================
/** An out-of-place real-to-complex transform of fftSize points with windowsPerBatch inputs and one
    output, every buffer on a cache line so that no 512-bit access of the kernels straddles two
    (FFTW's own allocator aligns to 32 bytes only). One plan serves every input: they all have
    the same alignment.
*/
struct KWSpectralWindows::RealTransform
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
struct KWSpectralWindows::PeakList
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
class KWSpectralWindows::AlignedFloats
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

/** What a peak at each spectrum bin adds to the profile; a pitch class of `noPitch` adds nothing.
    A peak's gain depends on its bin's frequency alone, so it is worked out once per file rather
    than with a logarithm and a power for every peak of every window.
*/
struct KWSpectralWindows::PeakGains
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

//==================================================================================================
/** What every thread of one analysis reads; constant while the windows run. */
struct KWSpectralWindows::Tables
{
    PeakGains peakGains;
    AlignedFloats window { (size_t) fftSize };
};

KWSpectralWindows::TaskOutput::TaskOutput()
    : counts ((size_t) windowsPerTask, 0), contributions ((size_t) (windowsPerTask * numPeaks))
{
}

KWSpectralWindows::KWSpectralWindows (const KWAudioFile& audioFile, std::vector<std::uint8_t> windowsAnalysed)
    : file (audioFile), numWindows ((juce::int64) windowsAnalysed.size()), numTasks ((int) ((numWindows + windowsPerTask - 1) / windowsPerTask)), analysed (std::move (windowsAnalysed)), tables (std::make_unique<Tables>())
{
    tables->peakGains.prepare (file.getSampleRate());

    std::fill (tables->window.begin(), tables->window.end(), 1.0f);
    juce::dsp::WindowingFunction<float> (fftSize, juce::dsp::WindowingFunction<float>::blackmanHarris, true)
        .multiplyWithWindowingTable (tables->window.data(), (size_t) fftSize);
}

KWSpectralWindows::~KWSpectralWindows() = default;

//==================================================================================================
class KWSpectralWindows::Analyser::Impl
{
public:
    explicit Impl (const KWSpectralWindows& w)
        : input (w), reader (w.file.createReader()), audio ((size_t) samplesPerTask)
    {
        if (reader == nullptr)
            throw std::runtime_error ("the file no longer opens");
    }

    /** Fills the output's windows and counts with the task's; false when `stop` ended it early. */
    bool process (int task, TaskOutput& slot, const std::atomic<bool>& stop)
    {
        const auto firstWindow = (juce::int64) task * windowsPerTask;
        const auto windowsInTask = (int) std::min ((juce::int64) windowsPerTask, input.numWindows - firstWindow);
        const auto anyLoud = std::any_of (input.analysed.begin() + firstWindow, input.analysed.begin() + firstWindow + windowsInTask, [] (auto a)
                                          { return a != 0; });

        if (anyLoud)
            readAudio (task);
        else
            lastTaskRead = -1;

        slot.windows = 0;
        auto* out = slot.contributions.data();

        for (int first = 0; first < windowsInTask; first += windowsPerBatch)
        {
            const auto batch = std::min (windowsPerBatch, windowsInTask - first);
            const auto* toAnalyse = input.analysed.data() + firstWindow + first;
            applyWindow (audio.data() + first * hopSize, toAnalyse, batch);

            for (int b = 0; b < batch; ++b)
            {
                if (stop.load (std::memory_order_relaxed))
                    return false;

                const auto before = out;

                if (toAnalyse[b] != 0)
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
            succeeded = input.file.readChannel0 (*reader, start + carried, audio.data() + carried, newSamples);

            if (! succeeded)
                std::fill (audio.begin(), audio.end(), 0.0f);
        }
        else
        {
            succeeded = input.file.readChannel0 (*reader, start, audio.data(), samplesPerTask);
        }

        lastTaskRead = succeeded ? task : -1;
    }

    /** Fills the transform's inputs with the analysed ones of `count` windows that start at
        `samples`, one hop apart, each multiplied by the window table.
    */
    void applyWindow (const float* samples, const std::uint8_t* toAnalyse, int count) noexcept
    {
        for (size_t i = 0; i < (size_t) fftSize; i += multiplySpan)
            for (int b = 0; b < count; ++b)
                if (toAnalyse[b] != 0)
                    kernels.multiply (transform.inputs[(size_t) b] + i, samples + b * hopSize + i, input.tables->window.data() + i, multiplySpan);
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
            const auto& gain = input.tables->peakGains.gains[(size_t) peaks.bins[(size_t) i]];

            if (gain.bin != PeakGains::noPitch)
                *out++ = gain;
        }

        return out;
    }

    const KWSpectralWindows& input;
    std::unique_ptr<juce::AudioFormatReader> reader;
    AlignedFloats audio;
    int lastTaskRead = -1; // the task whose samples `audio` holds, -1 for none
    RealTransform transform;

    const KWSpectrumKernels::Kernels& kernels = KWSpectrumKernels::best();

    // Bins up to numPeakBins + 1 and more, as the kernels' eight-bin steps and sums need.
    std::array<float, numPeakBins + 8> magnitude {};
};

KWSpectralWindows::Analyser::Analyser (const KWSpectralWindows& windows)
    : impl (std::make_unique<Impl> (windows))
{
}

KWSpectralWindows::Analyser::~Analyser() = default;

bool KWSpectralWindows::Analyser::process (int task, TaskOutput& output, const std::atomic<bool>& stop)
{
    return impl->process (task, output, stop);
}
