#include <benchmark/benchmark.h>

#include "engine/KWScaleRecognizer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace
{
constexpr double fileSampleRate = 44100.0;

/** A stereo 16-bit 44.1 kHz WAV of the given length in the temporary folder: a chord that changes
    every second, loud enough that every window passes the loudness gate. 
*/
juce::File writeFixture (int seconds)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tonewisp-recognizer-bench-" + juce::String (seconds) + "s.wav");

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), fileSampleRate, 2, 16, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();

    const int chords[][3] = { { 60, 64, 67 }, { 62, 65, 69 }, { 64, 67, 71 }, { 65, 69, 72 } };
    juce::AudioBuffer<float> buffer (2, (int) fileSampleRate);

    for (int s = 0; s < seconds; ++s)
    {
        const auto& chord = chords[s % 4];

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            float sample = 0.0f;

            for (auto note : chord)
                sample += 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, (note - 69) / 12.0) * i / fileSampleRate);

            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
        }

        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    return file;
}

double secondsOf (const std::function<void()>& work, double* cpuSeconds = nullptr)
{
    const auto cpuStart = std::clock();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    // The CPU time of the whole process, every thread: it shows how many cores a run really got.
    if (cpuSeconds != nullptr)
        *cpuSeconds = (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;

    return seconds;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** A 3-minute stereo file analysed on one thread and on one thread per core, against the FFT
    floor: a bare loop of FFTW transforms of 16384 points, as many as the file has windows, with
    the plan FFTW measured for the recognizer. The three are timed in turns, round after round
    (floor, one thread, floor, all cores), so that load from other work on the machine falls on
    all of them alike; the counters are medians and minimums over the rounds, in seconds, of
    wall-clock time and of the process's CPU time (which a preemption does not lengthen).
*/
void ScaleRecognizerThreeMinutesAgainstFftFloor (benchmark::State& state)
{
    constexpr int seconds = 180;
    constexpr int fftSize = 16384;
    const auto file = writeFixture (seconds);
    const auto path = file.getFullPathName();
    const auto numTransforms = (int) ((seconds * (juce::int64) fileSampleRate + 127) / 128);
    const auto rounds = (int) state.range (0);

    KWScaleRecognizer recognizer;

    // The first analysis of a process pays for FFTW's measuring of its plan.
    const auto firstRun = secondsOf ([&]
                                     { benchmark::DoNotOptimize (recognizer.computeChroma (path, 1)); });

    // No analysis runs now, so the planner may be used from here.
    auto* in = fftwf_alloc_real (fftSize);
    auto* out = fftwf_alloc_complex (fftSize / 2 + 1);
    const auto plan = fftwf_plan_dft_r2c_1d (fftSize, in, out, FFTW_MEASURE);
    for (int i = 0; i < fftSize; ++i)
        in[i] = (float) std::sin (0.01 * i);

    double loadBefore = 0.0;
    getloadavg (&loadBefore, 1);

    std::vector<double> floor, oneCore, allCores, floorCpu, oneCoreCpu, allCoresCpu;

    // Each round's one-thread run between two runs of the floor, so that its own floor is the
    // machine's speed just before and just after it.
    std::vector<double> floorAround;

    const auto timeFloor = [&]
    {
        double cpu = 0.0;
        floor.push_back (secondsOf ([&]
                                    {
                                        for (int t = 0; t < numTransforms; ++t)
                                            fftwf_execute (plan);
                                        benchmark::DoNotOptimize (out[1][0]); },
                                    &cpu));
        floorCpu.push_back (cpu);
        return floor.back();
    };

    for (auto _ : state)
    {
        for (int round = 0; round < rounds; ++round)
        {
            double cpu = 0.0;
            const auto floorBefore = timeFloor();
            oneCore.push_back (secondsOf ([&]
                                          { benchmark::DoNotOptimize (recognizer.computeChroma (path, 1)); },
                                          &cpu));
            oneCoreCpu.push_back (cpu);
            floorAround.push_back ((floorBefore + timeFloor()) / 2.0);
            allCores.push_back (secondsOf ([&]
                                           { benchmark::DoNotOptimize (recognizer.computeChroma (path, 0)); },
                                           &cpu));
            allCoresCpu.push_back (cpu);
        }
    }

    fftwf_destroy_plan (plan);
    fftwf_free (in);
    fftwf_free (out);
    file.deleteFile();

    state.counters["transforms"] = numTransforms;
    state.counters["threads"] = (double) std::thread::hardware_concurrency();
    state.counters["first_run_s"] = firstRun;
    state.counters["floor_s"] = median (floor);
    state.counters["one_core_s"] = median (oneCore);
    state.counters["all_cores_s"] = median (allCores);
    state.counters["floor_min_s"] = *std::min_element (floor.begin(), floor.end());
    state.counters["one_core_min_s"] = *std::min_element (oneCore.begin(), oneCore.end());
    state.counters["all_cores_min_s"] = *std::min_element (allCores.begin(), allCores.end());
    state.counters["one_core_x_floor"] = median (oneCore) / median (floor);

    // Each round's one-thread run against the mean of the floors just before and just after it:
    // steadier than the ratio of the medians where the machine's speed drifts during the run.
    std::vector<double> roundRatios;
    for (size_t i = 0; i < oneCore.size(); ++i)
        roundRatios.push_back (oneCore[i] / floorAround[i]);
    state.counters["one_core_x_floor_by_round"] = median (roundRatios);
    state.counters["all_cores_x_one_core"] = median (allCores) / median (oneCore);
    state.counters["floor_cpu_s"] = median (floorCpu);
    state.counters["one_core_cpu_s"] = median (oneCoreCpu);
    state.counters["one_core_cpu_x_floor_cpu"] = median (oneCoreCpu) / median (floorCpu);
    state.counters["all_cores_cpu_s"] = median (allCoresCpu);
    state.counters["all_cores_cores_used"] = median (allCoresCpu) / median (allCores);
    state.counters["load_before"] = loadBefore;
}

/** Time from requestStop() to the end of an analysis of one minute of audio that is in full flow
    on one thread per core.
*/
void ScaleRecognizerStopLatency (benchmark::State& state)
{
    const auto file = writeFixture (60);
    KWScaleRecognizer recognizer;

    for (auto _ : state)
    {
        recognizer.stopRequested = false;
        recognizer.progress.setValue (0.0f, 0);
        std::atomic<juce::int64> finishedAt { 0 };

        std::thread analysis ([&]
                              {
                                  benchmark::DoNotOptimize (recognizer.computeChroma (file.getFullPathName()));
                                  finishedAt = juce::Time::getHighResolutionTicks(); });

        while (recognizer.progress.getValue() < 0.2f)
            std::this_thread::yield();

        const auto stoppedAt = juce::Time::getHighResolutionTicks();
        recognizer.requestStop();
        analysis.join();

        state.SetIterationTime (juce::Time::highResolutionTicksToSeconds (finishedAt - stoppedAt));
    }

    file.deleteFile();
}

/** Ranking of one profile over every pitch set. */
void ScaleRecognizerRank (benchmark::State& state)
{
    KWScaleRecognizer recognizer;
    const KWScaleRecognizer::Profile profile { 30.0f, 1.0f, 22.0f, 0.5f, 27.0f, 20.0f, 2.0f, 29.0f, 0.0f, 18.0f, 1.0f, 15.0f };

    for (auto _ : state)
    {
        auto ranking = recognizer.rank (profile);
        benchmark::DoNotOptimize (ranking.data());
    }
}
} // namespace

BENCHMARK (ScaleRecognizerThreeMinutesAgainstFftFloor)->Arg (7)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (ScaleRecognizerStopLatency)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (ScaleRecognizerRank)->Unit (benchmark::kMicrosecond);
