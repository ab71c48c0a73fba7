#pragma once

#include "engine/KWAudioFile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The windowed spectral analysis of one file: windows of fftSize samples of channel 0, one every
    hopSize samples, each multiplied by a normalised Blackman-Harris table and transformed; the
    five strongest peaks of a window's magnitudes up to bin 1023 each add a gain to one pitch class.

    The windows are grouped in tasks of windowsPerTask. Once built, the object is constant and
    shared by every thread of an analysis; each thread analyses tasks through an Analyser of its
    own. A window's contributions depend on the window alone, so whichever thread or order
    analyses the windows, summing their contributions in window order gives the same profile to
    the bit.
*/
class KWSpectralWindows
{
public:
    static constexpr int fftOrder = 14;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int hopSize = 128;

    /** Only bins 1..1023 can become peaks; their neighbours need magnitudes up to bin 1024. */
    static constexpr int numPeakBins = 1024;

    /** Peaks taken from each window. */
    static constexpr int numPeaks = 5;

    /** Windows per task: large enough that hand-overs between threads cost nothing, small enough
        that the last tasks of a file leave no core idle for long.
    */
    static constexpr int windowsPerTask = 256;

    /** Windows of a file of `length` samples: one starts at every hop below the length. */
    static juce::int64 numWindowsOf (juce::int64 length) noexcept { return (length + hopSize - 1) / hopSize; }

    /** One window's gain to one profile bin. */
    struct Contribution
    {
        std::uint8_t bin = 0;
        float amount = 0.0f;
    };

    /** The contributions of one task's windows, in window order. */
    struct TaskOutput
    {
        TaskOutput();

        int windows = 0; ///< windows of the task done so far
        std::vector<std::uint8_t> counts; ///< contributions of each window
        std::vector<Contribution> contributions; ///< every window's, one after the other
    };

    /** Prepares the analysis of the file's windows; `analysed` holds 1 for each window to analyse,
        0 for one that adds nothing, and its size is the file's number of windows. The file must
        outlive this object.
    */
    KWSpectralWindows (const KWAudioFile& file, std::vector<std::uint8_t> analysed);
    ~KWSpectralWindows();

    juce::int64 getNumWindows() const noexcept { return numWindows; }
    int getNumTasks() const noexcept { return numTasks; }

    /** Turns a thread's tasks into contributions, with a reader, audio and a transform of its own.
        A thread reads each task's audio on from its previous task's when they follow each other.
    */
    class Analyser
    {
    public:
        /** Throws std::runtime_error when the file no longer opens and std::bad_alloc when there
            is no memory for the transform.
        */
        explicit Analyser (const KWSpectralWindows& windows);
        ~Analyser();

        /** Fills the output with the task's windows; false when `stop` ended it early (the output
            then holds the windows done before the stop).
        */
        bool process (int task, TaskOutput& output, const std::atomic<bool>& stop);

    private:
        class Impl;
        std::unique_ptr<Impl> impl;

        JUCE_DECLARE_NON_COPYABLE (Analyser)
    };

private:
    struct RealTransform;
    struct PeakList;
    class AlignedFloats;
    struct PeakGains;
    struct Tables;

    const KWAudioFile& file;
    juce::int64 numWindows = 0;
    int numTasks = 0;
    std::vector<std::uint8_t> analysed;
    std::unique_ptr<Tables> tables;

    JUCE_DECLARE_NON_COPYABLE (KWSpectralWindows)
};
