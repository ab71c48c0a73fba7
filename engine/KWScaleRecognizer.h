#pragma once

#include "core/DummyUndoManager.h"
#include "core/KWSignal.h"
#include "core/KWValue.h"
#include "engine/KWScaleRanking.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

/** Finds the keys and scales that best fit an audio file (WAV or AIFF).

    One file at a time is analysed on a worker thread of its own, which spreads the file's windows
    over a pool of threads (one per core) for the time of the analysis: the strongest spectral
    peaks of overlapping windows build a twelve-bin pitch-class profile, and every (scale, root)
    pair of the theory tables is ranked by how well its pitch set matches that profile. Only
    regular files are read, and the loudness gate is relative to the file's loudest window.

    Its parts: KWAudioFile opens and reads the file, KWLoudnessGate picks the windows loud enough
    to analyse, KWSpectralWindows turns windows into pitch-class gains, KWOrderedTaskPool runs
    them on the pool and hands them back in window order, and KWScaleRanking ranks the profile.

    The worker writes `progress` with deferred delivery. The end of the latest run is handed to the
    message thread, which there stores the ranking in `results`, sets `progress` to 0 and `busy` to
    false, and emits `analysisFinished` (or `analysisFailed`), so a listener of either signal sees
    every one of these already done. `results` is touched on the message thread only.

    The destructor asks a running analysis to stop and joins the worker.
*/
class KWScaleRecognizer
{
public:
    /** One ranked (scale, root) pair. */
    using Result = KWScaleRanking::Result;

    using Profile = KWScaleRanking::Profile;

    /** Message thread. Builds the masks of every (scale, root) pair. */
    KWScaleRecognizer();

    /** Message thread. Asks a running analysis to stop and waits for its worker to end. */
    ~KWScaleRecognizer();

    /** Message thread. Starts analysing the file: `busy` becomes true at once, `results` is
        emptied, and a worker that is still running is asked to stop and waited for; the
        superseded run reports nothing. Never throws: a worker that cannot be started ends the run
        as failed at once.
    */
    void start (const juce::String& filePath);

    /** Any thread. Asks the running analysis to stop before its next block, in every thread of
        its pool; it then ranks what it has summed so far.
    */
    void requestStop() noexcept;

    /** Message thread. True when the file's name has the extension of WAV or AIFF; the contents
        are not looked at.
    */
    bool canHandle (const juce::String& filePath) const;

    /** What the analysis of one file found. */
    struct FileProfile
    {
        /** The pitch-class profile: zeros when nothing was analysed. */
        Profile profile {};

        /** Root mean square of the file's loudest window (channel 0), 0 when nothing was read.
            Windows below a tenth of it are not analysed, so the level of a recording does not
            decide which of its windows count.
        */
        float loudness = 0.0f;
    };

    /** Analyses a file: zeros for anything but a regular file (pipes, devices and folders are
        refused before anything is read), for a file no format reader opens, and for silence or
        digital near-silence (the loudest window below -80 dBFS). A first pass over the energies of
        128-sample chunks finds the loudest window; the windows then run on `numThreads` threads
        (0: one per core) with their contributions summed in window order, so every thread count
        gives the same profile to the bit. Honours `stopRequested` at every window, in every
        thread, and writes `progress` from the calling thread. Worker thread (or any one thread
        while no analysis runs).
    */
    FileProfile analyseFile (const juce::String& filePath, int numThreads = 0);

    /** The profile of analyseFile(). */
    Profile computeChroma (const juce::String& filePath, int numThreads = 0);

    /** Ranks every (scale, root) pair against a profile, best first; empty when the profile's
        strongest bin is below 1 (nothing usable). A peak adds at most 1 to its bin whatever its
        level, so the threshold is the same for files of every level. Of masks at exactly the same
        distance only the one with the smallest mask value is listed. Any thread; reads only
        constant data. A run ranks its file's profile with this very call.
    */
    std::vector<Result> rank (const Profile& profile) const { return scaleRanking.rank (profile); }

    /** Preference weight of a scale by its row of scaleTable: lower wins ties of fit. */
    static float scaleSizeWeight (int scaleRow) noexcept { return KWScaleRanking::scaleSizeWeight (scaleRow); }

    /** Sum of the absolute bin differences divided by the square of the number of notes in the
        mask profile (bins above 0.1); infinity for an empty mask.
    */
    static float profileDistance (const Profile& maskProfile, const Profile& profile) noexcept
    {
        return KWScaleRanking::profileDistance (maskProfile, profile);
    }

    /** True while an analysis runs, from start() until its end reaches the message thread. */
    KWValue<bool, DummyUndoManager> busy;

    /** Share of the file already read, 0..1; 0 again when a run ends. */
    KWValue<float, DummyUndoManager> progress;

    /** Emitted on the message thread when `results` holds a finished ranking. */
    KWSignal analysisFinished;

    /** Emitted on the message thread when the file gave no usable profile; `results` stays empty. */
    KWSignal analysisFailed;

    /** The ranking of the last analysis, best first. Message thread only. */
    std::vector<Result> results;

    /** Asks the worker to stop reading; read at the top of every block. Any thread. */
    std::atomic<bool> stopRequested { false };

    /** Pitch-class mask (bit p set for pitch class p) to the pairs that have that pitch set, in the
        order scale-major, root-minor; every distance is 0. Constant after construction.
    */
    const std::map<int, std::vector<Result>>& getScaleMasks() const noexcept { return scaleRanking.getScaleMasks(); }

private:
    void run (const juce::String& filePath, std::uint64_t runId, const std::weak_ptr<bool>& token);
    void deliver (std::uint64_t runId, bool succeeded, std::vector<Result> ranking, const std::weak_ptr<bool>& token);
    void finishRun (std::uint64_t runId, bool succeeded, std::vector<Result>& ranking);

    std::thread worker;
    juce::AudioFormatManager formatManager;
    KWScaleRanking scaleRanking;

    // Counts started runs; only the end of the latest one clears `busy`. Message thread only.
    std::uint64_t lastRunId = 0;

    // Deliveries posted by a worker check this on the message thread, so none reaches a destroyed
    // recognizer.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWScaleRecognizer)
};
