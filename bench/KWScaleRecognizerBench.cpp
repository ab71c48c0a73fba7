#include <benchmark/benchmark.h>

#include "engine/KWScaleRecognizer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
/** A stereo 16-bit 44.1 kHz WAV of the given length in the temporary folder: a chord that changes
    every second, loud enough that every window passes the loudness gate.
*/
juce::File writeFixture (int seconds)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tonewisp-recognizer-bench-" + juce::String (seconds) + "s.wav");

    constexpr double sampleRate = 44100.0;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();

    const int chords[][3] = { { 60, 64, 67 }, { 62, 65, 69 }, { 64, 67, 71 }, { 65, 69, 72 } };
    juce::AudioBuffer<float> buffer (2, (int) sampleRate);

    for (int s = 0; s < seconds; ++s)
    {
        const auto& chord = chords[s % 4];

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            float sample = 0.0f;

            for (auto note : chord)
                sample += 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, (note - 69) / 12.0) * i / sampleRate);

            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
        }

        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    return file;
}

/** Seconds of analysis per minute of audio: the reported time is for one minute of a stereo file. */
void ScaleRecognizerChromaPerMinute (benchmark::State& state)
{
    const auto file = writeFixture (60);
    KWScaleRecognizer recognizer;

    for (auto _ : state)
    {
        auto profile = recognizer.computeChroma (file.getFullPathName());
        benchmark::DoNotOptimize (profile);
    }

    state.SetItemsProcessed (state.iterations() * 60 * 44100);
    file.deleteFile();
}

/** Time from requestStop() to the end of an analysis that is in full flow. */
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

BENCHMARK (ScaleRecognizerChromaPerMinute)->Unit (benchmark::kSecond)->UseRealTime()->MinTime (2.0);
BENCHMARK (ScaleRecognizerStopLatency)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (ScaleRecognizerRank)->Unit (benchmark::kMicrosecond);
