/*
 * Checks how a recording is cut into windows and which pitch classes an analyser finds in them.
 * Apart from the counting test, each test writes a tone to a temporary WAV file, opens it and
 * builds a Windows from the audio and one byte per window that says whether to analyse it. An
 * Analyser then fills a TaskOutput for one task, a run of up to windowsPerTask windows, at a time.
 */
#include "engine/KWSpectralWindows.h"

#include "helpers/ScopedTempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace KWSpectralWindowsTests
{
using Windows = KWSpectralWindows;

void writeFloatWav (const juce::File& file, int numSamples, const std::function<float (int)>& sample, double sampleRate = 44100.0)
{
    // A FileOutputStream opened on an existing file writes on at its end, so an older file of this
    // name has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 1, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream once it has been created, but not if creation fails. Letting go
    // only after the check avoids both a double delete and a leak.
    stream.release();

    std::vector<float> samples ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = sample (i);
    const float* channels[] = { samples.data() };
    // The writer is destroyed on return, which completes the file before anyone opens it.
    ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, numSamples));
}

bool sameOutput (const Windows::TaskOutput& a, const Windows::TaskOutput& b)
{
    if (a.windows != b.windows || a.counts != b.counts)
        return false;

    // The contributions of all windows lie packed one after another, so the sum of the counts is
    // the number to compare; entries beyond it are ignored. Amounts are compared as bits, so even
    // a difference in the last rounding fails.
    size_t total = 0;
    for (int w = 0; w < a.windows; ++w)
        total += a.counts[(size_t) w];

    for (size_t i = 0; i < total; ++i)
        if (a.contributions[i].bin != b.contributions[i].bin || std::memcmp (&a.contributions[i].amount, &b.contributions[i].amount, sizeof (float)) != 0)
            return false;

    return true;
}

class SpectralWindowsTest : public ::testing::Test
{
protected:
    // The format manager takes ownership of the format.
    SpectralWindowsTest() { formats.registerFormat (new juce::WavAudioFormat(), true); }

    std::unique_ptr<KWAudioFile> open (const juce::String& name, int numSamples, const std::function<float (int)>& sample, double sampleRate = 44100.0)
    {
        const auto file = home.folder().getChildFile (name);
        writeFloatWav (file, numSamples, sample, sampleRate);
        return KWAudioFile::open (file.getFullPathName(), formats);
    }

    ScopedTempHome home;
    juce::AudioFormatManager formats;
    const std::atomic<bool> noStop { false };
};

TEST (SpectralWindowsCount, AWindowStartsAtEveryHopBelowTheLength)
{
    // The hop is 128 samples, and the count is the length over 128, rounded up: 129 samples have
    // starts at 0 and 128, and 44100 / 128 = 344.5 gives 345.
    const std::pair<juce::int64, juce::int64> cases[] = { { 1, 1 }, { 128, 1 }, { 129, 2 }, { 16384, 128 }, { 44100, 345 } };

    for (const auto& [length, windows] : cases)
        EXPECT_EQ (Windows::numWindowsOf (length), windows) << length;
}

TEST_F (SpectralWindowsTest, ASustainedNoteAddsToItsPitchClass)
{
    const struct
    {
        const char* name;
        int note;
        double sampleRate;
    } cases[] = { { "A4 at 44.1 kHz", 69, 44100.0 }, { "C5 at 48 kHz", 72, 48000.0 }, { "F sharp 3 at 44.1 kHz", 54, 44100.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Equal temperament around A4: note 72 lies 3 semitones up, at about 523.25 Hz. The bin
        // expected below is the note modulo 12, with C as 0, so 69 gives 9, 72 gives 0 and 54
        // gives 6.
        const auto frequency = 440.0 * std::pow (2.0, (c.note - 69) / 12.0);
        const auto audio = open (
            "note.wav", 3 * Windows::fftSize, [&] (int i)
            { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / c.sampleRate); },
            c.sampleRate);
        ASSERT_NE (audio, nullptr);

        const auto numWindows = Windows::numWindowsOf (audio->getLength());
        const Windows windows (*audio, std::vector<std::uint8_t> ((size_t) numWindows, 1));
        ASSERT_EQ (windows.getNumWindows(), numWindows);
        ASSERT_EQ (windows.getNumTasks(), 2);

        Windows::Analyser analyser (windows);
        Windows::TaskOutput output;
        ASSERT_TRUE (analyser.process (0, output, noStop));
        ASSERT_EQ (output.windows, Windows::windowsPerTask);

        std::array<float, 12> profile {};
        // Runs on across the windows without a reset, since each window's contributions directly
        // follow those of the window before.
        const auto* contribution = output.contributions.data();
        for (int w = 0; w < output.windows; ++w)
        {
            ASSERT_LE (output.counts[(size_t) w], Windows::numPeaks);
            for (int k = 0; k < output.counts[(size_t) w]; ++k, ++contribution)
            {
                ASSERT_LT (contribution->bin, 12);
                ASSERT_GT (contribution->amount, 0.0f);
                ASSERT_LE (contribution->amount, 1.0f);
                profile[contribution->bin] += contribution->amount;
            }
        }

        const auto strongest = (int) (std::max_element (profile.begin(), profile.end()) - profile.begin());
        EXPECT_EQ (strongest, c.note % 12);
    }
}

TEST_F (SpectralWindowsTest, WindowsLeftOutAddNothing)
{
    const auto audio = open ("tone.wav", 2 * Windows::fftSize, [] (int i)
                             { return 0.5f * (float) std::sin (0.07 * i); });
    ASSERT_NE (audio, nullptr);

    // Every other window analysed.
    std::vector<std::uint8_t> analysed ((size_t) Windows::numWindowsOf (audio->getLength()));
    for (size_t w = 0; w < analysed.size(); w += 2)
        analysed[w] = 1;

    const Windows windows (*audio, analysed);
    Windows::Analyser analyser (windows);
    Windows::TaskOutput output;
    ASSERT_TRUE (analyser.process (0, output, noStop));
    // Windows left out still take a place in the output, so counts[w] belongs to window w.
    ASSERT_EQ (output.windows, (int) analysed.size());

    for (size_t w = 0; w < analysed.size(); ++w)
    {
        if (analysed[w] == 0)
            EXPECT_EQ (output.counts[w], 0) << w;
        else
            EXPECT_GT (output.counts[w], 0) << w;
    }
}

TEST_F (SpectralWindowsTest, ATasksOutputDependsOnTheTaskAlone)
{
    // Four tasks of a changing signal, with a stretch left out in task 2.
    const auto length = 4 * Windows::windowsPerTask * Windows::hopSize;
    const auto audio = open ("changing.wav", length, [] (int i)
                             { return 0.4f * (float) std::sin (0.03 * i + 0.000002 * (double) i * i); });
    ASSERT_NE (audio, nullptr);

    std::vector<std::uint8_t> analysed ((size_t) Windows::numWindowsOf (audio->getLength()));
    // Task 2 is left out as a whole, so the analyser going forwards reaches task 3 across a gap.
    for (size_t w = 0; w < analysed.size(); ++w)
        analysed[w] = w / (size_t) Windows::windowsPerTask == 2 ? 0 : 1;

    const Windows windows (*audio, analysed);
    ASSERT_EQ (windows.getNumTasks(), 4);

    // One analyser in order (each task read on from the previous one's audio), one backwards
    // (every task read whole), one for a single task.
    std::vector<Windows::TaskOutput> forwards (4), backwards (4);
    Windows::Analyser first (windows), second (windows);

    for (int task = 0; task < 4; ++task)
        ASSERT_TRUE (first.process (task, forwards[(size_t) task], noStop));
    // The decrement sits in the condition, so the tasks run 3, 2, 1, 0.
    for (int task = 4; --task >= 0;)
        ASSERT_TRUE (second.process (task, backwards[(size_t) task], noStop));

    Windows::Analyser third (windows);
    Windows::TaskOutput alone;
    // A fresh analyser starts at the last task, with nothing kept from earlier ones, and must
    // still match the one that went through all four.
    ASSERT_TRUE (third.process (3, alone, noStop));

    for (size_t task = 0; task < 4; ++task)
        EXPECT_TRUE (sameOutput (forwards[task], backwards[task])) << task;
    EXPECT_TRUE (sameOutput (forwards[3], alone));
}

TEST_F (SpectralWindowsTest, AStopEndsTheTaskBeforeItsNextWindow)
{
    const auto audio = open ("tone.wav", Windows::fftSize, [] (int i)
                             { return 0.5f * (float) std::sin (0.07 * i); });
    ASSERT_NE (audio, nullptr);

    const Windows windows (*audio, std::vector<std::uint8_t> ((size_t) Windows::numWindowsOf (audio->getLength()), 1));
    Windows::Analyser analyser (windows);
    Windows::TaskOutput output;
    const std::atomic<bool> stop { true };
    // The flag is set before the call, so it has to be tested ahead of the first window too:
    // process returns false and reports 0 windows.
    EXPECT_FALSE (analyser.process (0, output, stop));
    EXPECT_EQ (output.windows, 0);
}
} // namespace KWSpectralWindowsTests
