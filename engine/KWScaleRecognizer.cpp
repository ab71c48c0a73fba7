#include "engine/KWScaleRecognizer.h"

#include "core/KWDeferNotifications.h"
#include "engine/KWAudioFile.h"
#include "engine/KWLoudnessGate.h"
#include "engine/KWOrderedTaskPool.h"
#include "engine/KWSpectralWindows.h"

#include <algorithm>
#include <system_error>

namespace
{
// Tasks finished ahead of the one being summed, per thread; bounds the memory of a run.
constexpr int tasksInFlightPerThread = 3;

/** A pool thread's analyser, writing each task into the caller's output for its slot. */
class SpectralWorker : public KWOrderedTaskPool::Worker
{
public:
    SpectralWorker (const KWSpectralWindows& windows, std::vector<KWSpectralWindows::TaskOutput>& taskOutputs, const std::atomic<bool>& stopFlag)
        : analyser (windows), outputs (taskOutputs), stop (stopFlag) {}

    bool process (int task, int slot) override { return analyser.process (task, outputs[(size_t) slot], stop); }

private:
    KWSpectralWindows::Analyser analyser;
    std::vector<KWSpectralWindows::TaskOutput>& outputs;
    const std::atomic<bool>& stop;
};
} // namespace

//==================================================================================================
KWScaleRecognizer::KWScaleRecognizer()
{
    // Only WAV and AIFF: no other format reader is offered to dropped files.
    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::AiffAudioFormat(), false);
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
    const auto file = KWAudioFile::open (filePath, formatManager);

    if (file == nullptr)
        return result;

    // First pass: which windows are loud enough to analyse.
    KWLoudnessGate gate;

    if (! gate.measure (*file, stopRequested))
        return result;

    result.loudness = (float) gate.getLoudest();

    if (! gate.hasSound())
        return result;

    const auto length = file->getLength();
    const KWSpectralWindows windows (*file, gate.getAnalysed());
    const auto numTasks = windows.getNumTasks();

    if (numThreads <= 0)
        numThreads = (int) std::max (1u, std::thread::hardware_concurrency());

    numThreads = std::min (numThreads, numTasks);

    // The contributions of each window go into the profile in window order, whichever thread
    // found them: the profile is the same to the bit for every number of threads.
    auto& profile = result.profile;

    const auto addToProfile = [&] (int task, const KWSpectralWindows::TaskOutput& output, bool complete)
    {
        const auto* c = output.contributions.data();

        for (int w = 0; w < output.windows; ++w)
        {
            const auto offset = ((juce::int64) task * KWSpectralWindows::windowsPerTask + w) * KWSpectralWindows::hopSize;

            if (stopRequested.load (std::memory_order_relaxed))
                return false;

            progress.setValue ((float) ((double) offset / (double) length), decltype (progress)::notify);

            for (auto end = c + output.counts[(size_t) w]; c != end; ++c)
                profile[c->bin] += c->amount;
        }

        return complete;
    };

    std::vector<KWSpectralWindows::TaskOutput> outputs;
    std::unique_ptr<KWOrderedTaskPool> pool;

    if (numThreads > 1)
    {
        try
        {
            outputs.resize ((size_t) (numThreads * tasksInFlightPerThread));
            pool = std::make_unique<KWOrderedTaskPool> (numTasks, numThreads, tasksInFlightPerThread, stopRequested, [&]
                                                        { return std::make_unique<SpectralWorker> (windows, outputs, stopRequested); });
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the windows run on this one.
        }
    }

    if (pool == nullptr)
    {
        KWSpectralWindows::Analyser analyser (windows);
        KWSpectralWindows::TaskOutput output;

        for (int task = 0; task < numTasks; ++task)
        {
            const auto complete = analyser.process (task, output, stopRequested);

            if (! addToProfile (task, output, complete))
                break;
        }

        return result;
    }

    for (int task = 0; task < numTasks; ++task)
    {
        const auto done = pool->next (task);

        if (! done.has_value() || ! addToProfile (task, outputs[(size_t) done->slot], done->complete))
            break;

        pool->release (task);
    }

    return result;
}
