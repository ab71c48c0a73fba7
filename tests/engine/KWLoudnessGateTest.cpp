/*
 * Measures short generated WAV files with the loudness gate and checks the RMS of its windows, the
 * choice of windows to analyse, the verdict on near silence and the reaction to a stop. Each test
 * builds samples with signal, writes them to a temporary folder, reopens them as an audio file and
 * passes that to measure. The getters are read only after measure has returned. Windows start one
 * hop apart and span fftSize samples, so neighbours overlap and the last ones reach past the end
 * of the file.
 */
#include "engine/KWLoudnessGate.h"

#include "engine/KWSpectralWindows.h"
#include "helpers/ScopedTempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace KWLoudnessGateTests
{
/** A mono 32-bit float WAV, so the samples read back are exactly the ones given. */
void writeFloatWav (const juce::File& file, const std::vector<float>& samples)
{
    // A juce::FileOutputStream continues at the end of an existing file, so an old file of the
    // same name has to go first. The near-silence test writes the same name three times.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 44100.0, 1, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream once it has been created, so the unique_ptr must let go here to
    // avoid a double delete. Until the check above passes it keeps ownership, because a failed
    // createWriterFor does not delete the stream. The writer finishes the file when it is
    // destroyed at the end of this function, before anything opens it.
    stream.release();
    const float* channels[] = { samples.data() };
    ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, (int) samples.size()));
}

std::vector<float> signal (int numSamples, const std::function<float (int)>& sample)
{
    std::vector<float> samples ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = sample (i);
    return samples;
}

class LoudnessGateTest : public ::testing::Test
{
protected:
    // The format manager takes ownership of the format; without a registered one it could not
    // create a reader for the WAV files.
    LoudnessGateTest() { formats.registerFormat (new juce::WavAudioFormat(), true); }

    // An ASSERT that fails inside writeFloatWav leaves only that function, so the callers still
    // have to check the returned pointer for null.
    std::unique_ptr<KWAudioFile> open (const juce::String& name, const std::vector<float>& samples)
    {
        const auto file = home.folder().getChildFile (name);
        writeFloatWav (file, samples);
        return KWAudioFile::open (file.getFullPathName(), formats);
    }

    ScopedTempHome home;
    juce::AudioFormatManager formats;
    const std::atomic<bool> noStop { false };
};

TEST_F (LoudnessGateTest, EveryWindowsRmsIsItsChunksEnergiesSummedInOrder)
{
    constexpr int hop = KWSpectralWindows::hopSize;
    constexpr int window = KWSpectralWindows::fftSize;
    juce::Random random (3);

    // Not a whole number of hops, and windows that reach past the end.
    const auto samples = signal (5 * window + 77, [&] (int i)
                                 { return (random.nextFloat() - 0.5f) * (i < 2 * window ? 0.5f : 0.05f); });
    const auto audio = open ("noise.wav", samples);
    ASSERT_NE (audio, nullptr);

    KWLoudnessGate gate;
    ASSERT_TRUE (gate.measure (*audio, noStop));

    // Rounds up, so a partial last hop still starts a window: 10 samples with a hop of 4 would
    // give (10 + 3) / 4 = 3 windows.
    const auto numWindows = (samples.size() + hop - 1) / hop;
    ASSERT_EQ (gate.getWindowRms().size(), numWindows);

    // The extra chunks stay zero and stand for the samples past the end, so the last windows can
    // be summed without a special case.
    std::vector<double> chunks (numWindows + window / hop, 0.0);
    for (size_t i = 0; i < samples.size(); ++i)
        chunks[i / hop] += (double) samples[i] * (double) samples[i];

    double loudest = 0.0;
    for (size_t w = 0; w < numWindows; ++w)
    {
        double energy = 0.0;
        for (size_t c = 0; c < window / hop; ++c)
            energy += chunks[w + c];

        const auto rms = std::sqrt (energy / window);
        // The doubles are compared exactly, which works only while both sides add the same chunks
        // in the same order, because floating-point sums depend on order. A running sum that adds
        // and subtracts chunks could differ in the last bits. Windows past the end are still
        // divided by the full window length.
        ASSERT_EQ (gate.getWindowRms()[w], rms) << w;
        loudest = std::max (loudest, rms);
    }

    EXPECT_EQ (gate.getLoudest(), loudest);
    EXPECT_TRUE (gate.hasSound());
}

// The quiet stretch has 0.02 / 0.4 = 0.05 of the loud level, half of the tenth needed. The loop
// checks the rule for each window, including those that straddle an edge, with a window exactly at
// the limit counted as analysed.
TEST_F (LoudnessGateTest, WindowsBelowATenthOfTheLoudestAreNotAnalysed)
{
    constexpr int window = KWSpectralWindows::fftSize;
    constexpr int hop = KWSpectralWindows::hopSize;

    // Loud, then a stretch at a twentieth of that level, then loud again.
    const auto level = [] (int i)
    { return i >= 3 * window && i < 6 * window ? 0.02f : 0.4f; };
    const auto samples = signal (9 * window, [&] (int i)
                                 { return level (i) * (float) std::sin (0.05 * i); });
    const auto audio = open ("dip.wav", samples);
    ASSERT_NE (audio, nullptr);

    KWLoudnessGate gate;
    ASSERT_TRUE (gate.measure (*audio, noStop));
    ASSERT_EQ (gate.getAnalysed().size(), gate.getWindowRms().size());

    for (size_t w = 0; w < gate.getAnalysed().size(); ++w)
        EXPECT_EQ (gate.getAnalysed()[w] != 0, gate.getWindowRms()[w] >= 0.1 * gate.getLoudest()) << w;

    // Wholly inside the quiet stretch: left out; wholly in a loud one: analysed.
    EXPECT_EQ (gate.getAnalysed()[(size_t) (3 * window / hop)], 0);
    // This window starts one hop before 5 * window and so ends one hop before 6 * window, where
    // the loud part resumes.
    EXPECT_EQ (gate.getAnalysed()[(size_t) (5 * window / hop - 1)], 0);
    EXPECT_EQ (gate.getAnalysed()[0], 1);
    EXPECT_EQ (gate.getAnalysed()[(size_t) (7 * window / hop)], 1);
}

TEST_F (LoudnessGateTest, NearSilenceHasNoSoundAndNoWindowToAnalyse)
{
    const struct
    {
        const char* name;
        float level;
        // The factor 1.4142 turns an RMS into the peak of a sine, so the last row has an RMS of
        // 0.000316, which is -70 dBFS. The middle row, with a peak of one 16-bit step, comes to
        // about -93 dBFS. The limit for sound must lie between them.
        bool sound;
    } cases[] = { { "silence", 0.0f, false }, { "one 16-bit step", 1.0f / 32768.0f, false }, { "-70 dBFS", 0.000316f * 1.4142f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto audio = open ("quiet.wav", signal (44100, [&] (int i)
                                                      { return c.level * (float) std::sin (0.1 * i); }));
        ASSERT_NE (audio, nullptr);

        KWLoudnessGate gate;
        ASSERT_TRUE (gate.measure (*audio, noStop));
        EXPECT_EQ (gate.hasSound(), c.sound);
        // Without sound the list of analysed windows is empty, not filled with zeros, so code that
        // indexes it by window has to check hasSound first.
        EXPECT_EQ (gate.getAnalysed().empty(), ! c.sound);
    }
}

// The stop flag is set before the call, so measure must return false and leave the loudest value
// at zero. The return value tells this apart from a silent file, for which measure returns true.
TEST_F (LoudnessGateTest, AStopEndsThePassWithNothingMeasured)
{
    const auto audio = open ("tone.wav", signal (200000, [] (int i)
                                                 { return 0.5f * (float) std::sin (0.02 * i); }));
    ASSERT_NE (audio, nullptr);

    const std::atomic<bool> stop { true };
    KWLoudnessGate gate;
    EXPECT_FALSE (gate.measure (*audio, stop));
    EXPECT_EQ (gate.getLoudest(), 0.0);
    EXPECT_FALSE (gate.hasSound());
}
} // namespace KWLoudnessGateTests
