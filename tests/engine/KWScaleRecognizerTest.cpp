/*
 * Exercises the path from an audio file to a ranked list of scales: reading, building the
 * twelve-value profile, ranking it and reporting the outcome. Most file tests synthesise a
 * recording in a temporary home, start an analysis and pump the message loop until an observer has
 * counted a finished or failed signal; others call the chroma or file analysis directly and get
 * the profile back. Further groups check the mask table and distances, broken and unusual files,
 * stopping and superseding runs, and equal results for different thread counts. A run's results
 * may be read only after its signal has arrived.
 */
#include "engine/KWScaleRecognizer.h"

#include "core/KWListener.h"
#include "core/KWTheoryTables.h"
#include "helpers/AudioFileWriting.h"
#include "helpers/MessagePump.h"
#include "helpers/ScopedTempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

namespace KWScaleRecognizerTests
{
using Result = KWScaleRecognizer::Result;

// Semitones of the major scale above its root, one bit each. Shifting it right by the distance
// from a root to a pitch tells whether the major scale on that root holds the pitch.
constexpr int cMajorMask = (1 << 0) | (1 << 2) | (1 << 4) | (1 << 5) | (1 << 7) | (1 << 9) | (1 << 11);

// The members are filled by position in the tests, so their order matters: notes, rate, channels,
// seconds, amplitude, silent left.
struct Tones
{
    std::vector<int> notes; // played one after the other; -1 is a rest
    double sampleRate = 44100.0;
    int channels = 1;
    double secondsPerNote = 0.3;
    float amplitude = 0.5f;
    bool silentLeft = false;
};

// Equal temperament around note 69 at 440 Hz: note 81 gives 880 Hz and note 60 about 261.6 Hz,
// which is pitch class 0.
float noteFrequency (int note)
{
    return 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f);
}

/** Writes the tones as a 16-bit WAV or AIFF file (chosen by the file's extension). */
void writeTones (const juce::File& file, const Tones& tones)
{
    std::unique_ptr<juce::AudioFormatWriter> writer;
    AudioFileWriting::openWriter (file, tones.sampleRate, tones.channels, 16, writer);
    if (writer == nullptr)
        return;

    // The default 0.3 seconds at 44100 Hz make 13230 frames, and the one buffer is reused for each
    // note.
    const auto perNote = (int) (tones.secondsPerNote * tones.sampleRate);
    juce::AudioBuffer<float> buffer (tones.channels, perNote);

    for (auto note : tones.notes)
    {
        // Without clearing, a rest or a silent left channel would repeat the previous note.
        buffer.clear();

        if (note >= 0)
        {
            // The phase starts at zero for each note, so every tone begins at a zero crossing.
            const auto step = juce::MathConstants<double>::twoPi * noteFrequency (note) / tones.sampleRate;

            for (int ch = tones.silentLeft ? 1 : 0; ch < tones.channels; ++ch)
                for (int i = 0; i < perNote; ++i)
                    buffer.setSample (ch, i, tones.amplitude * (float) std::sin (step * i));
        }

        // A fatal assertion leaves only this function; the calling test goes on with whatever has
        // been written.
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, perNote));
    }
}

using AudioFileWriting::writeSignal;

/** A I-IV-V-vi progression in C major (half a second per chord, three partials per note), scaled
    so that its peak lies at the given level.
*/
std::vector<float> progression (double peakDecibels, double seconds = 2.0, double sampleRate = 44100.0)
{
    const int chords[][3] = { { 60, 64, 67 }, { 65, 69, 72 }, { 67, 71, 74 }, { 69, 72, 76 } };
    // At 44100 Hz a chord lasts 22050 samples, so sample 22050 opens the second chord and sample
    // 88200 comes round to the first again.
    const auto perChord = (int) (0.5 * sampleRate);
    std::vector<float> samples ((size_t) (seconds * sampleRate));

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& chord = chords[(i / (size_t) perChord) % 4];
        double sum = 0.0;

        for (auto note : chord)
            for (int partial = 1; partial <= 3; ++partial)
                sum += std::sin (juce::MathConstants<double>::twoPi * partial * noteFrequency (note) * (double) i / sampleRate) / partial;

        samples[i] = (float) sum;
    }

    // The sum of nine partials has no simple peak, so it is measured first and then scaled: a
    // level of -6 dB asks for a peak of about 0.501. The signal must hold some sound, since the
    // gain divides by this peak.
    float peak = 0.0f;
    for (auto s : samples)
        peak = std::max (peak, std::abs (s));

    const auto gain = (float) juce::Decibels::decibelsToGain (peakDecibels) / peak;
    for (auto& s : samples)
        s *= gain;

    return samples;
}

// Drops the distances, so two rankings compare equal when the same scales and roots come in the
// same order.
std::vector<std::pair<int, int>> pairsOf (const std::vector<Result>& ranking)
{
    std::vector<std::pair<int, int>> pairs;
    for (const auto& r : ranking)
        pairs.emplace_back (r.scale, r.root);
    return pairs;
}

juce::MemoryBlock readAll (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

void writeBytes (const juce::File& file, const juce::MemoryBlock& block)
{
    file.replaceWithData (block.getData(), block.getSize());
}

using AudioFileWriting::findChunk;
using AudioFileWriting::putLittleEndian;

// Counts how runs end. The tests compare the counts with values taken before a run, so one
// observer serves several runs in a row.
struct Observer : public KWListener
{
    explicit Observer (KWScaleRecognizer& r)
    {
        r.analysisFinished.connect (this, [this]
                                    { ++finished; });
        r.analysisFailed.connect (this, [this]
                                  { ++failed; });
    }

    int finished = 0;
    int failed = 0;
};

// Members are destroyed in reverse order: the observer goes first, then the recognizer, and the
// temporary home last, when nothing reads its files any more. The observer also needs the
// recognizer to exist before it can connect.
class ScaleRecognizerTest : public ::testing::Test
{
protected:
    juce::File fixture (const juce::String& name) const { return home.folder().getChildFile (name); }

    /** Runs one analysis to its end on the message loop. */
    void analyse (const juce::File& file)
    {
        // Taken before the start, so that either outcome of this run ends the wait and earlier
        // runs do not. Whether it finished or failed is left for the caller to check.
        const auto before = observer.finished + observer.failed;
        recognizer.start (file.getFullPathName());
        ASSERT_TRUE (MessagePump::runUntil ([&]
                                            { return observer.finished + observer.failed > before; },
                                            60000));
        // By the time an end is reported the recognizer must be idle again, with its progress back
        // at zero.
        EXPECT_FALSE (recognizer.busy.getValue());
        EXPECT_EQ (recognizer.progress.getValue(), 0.0f);
    }

    ScopedTempHome home;
    KWScaleRecognizer recognizer;
    Observer observer { recognizer };
};

bool samePair (const Result& r, int scale, int root)
{
    return r.scale == scale && r.root == root;
}

//==================================================================================================
TEST (ScaleRecognizerMasks, FortyOneScalesOnTwelveRootsFallUnderTwoHundredThirteenMasks)
{
    KWScaleRecognizer recognizer;
    const auto& masks = recognizer.getScaleMasks();
    EXPECT_EQ (masks.size(), 213u);

    size_t pairs = 0;
    for (const auto& entry : masks)
        pairs += entry.second.size();
    // 41 scales on 12 roots make 492 pairs. They share 213 masks because modes, and scales that
    // repeat within the octave, fall on the same pitch classes.
    EXPECT_EQ (pairs, 492u);

    // C major's pitch set, scale-major: Major C, Minor A, Dorian D, Mixolydian G, Phrygian E, ...
    const auto& cMajor = masks.at (cMajorMask);
    const std::vector<std::pair<int, int>> expected { { 1, 0 }, { 2, 9 }, { 10, 2 }, { 11, 7 }, { 12, 4 }, { 13, 5 }, { 14, 11 } };
    // More rows may share these pitches, so only the start of the list is fixed.
    ASSERT_GE (cMajor.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE (samePair (cMajor[i], expected[i].first, expected[i].second)) << i;
}

TEST (ScaleRecognizerMasks, WeightGoesByTableRow)
{
    // Except for row 0, the cases sit at the edges of each band of equal weight: rows 5 and 8 both
    // give 2, and row 9 starts the next band at 2.5.
    const std::vector<std::pair<int, float>> cases { { 0, 1000.0f }, { 1, 1.0f }, { 2, 1.0f }, { 3, 1.5f }, { 4, 1.5f }, { 5, 2.0f }, { 8, 2.0f }, { 9, 2.5f }, { 14, 2.5f }, { 15, 3.0f }, { 41, 3.0f } };

    for (const auto& [row, weight] : cases)
        EXPECT_EQ (KWScaleRecognizer::scaleSizeWeight (row), weight) << row;
}

TEST (ScaleRecognizerMasks, DistanceDividesBySquaredNoteCount)
{
    KWScaleRecognizer::Profile mask {}, profile {};
    mask[0] = mask[4] = mask[7] = 1.0f;
    profile[0] = 1.0f;
    profile[4] = 0.5f;
    profile[2] = 0.25f;

    // |0| + |0.5| + |1| + |0.25| over 3 squared.
    EXPECT_FLOAT_EQ (KWScaleRecognizer::profileDistance (mask, profile), 1.75f / 9.0f);
    // An empty mask has no notes, so the difference is divided by zero and comes out infinite,
    // which puts it behind any real scale.
    EXPECT_TRUE (std::isinf (KWScaleRecognizer::profileDistance ({}, profile)));
}

TEST (ScaleRecognizerRanking, SingleNoteKeepsOnlyTheSmallestOfTheEquallyDistantMasks)
{
    KWScaleRecognizer recognizer;
    KWScaleRecognizer::Profile profile {};
    profile[0] = 3.0f;

    const auto ranking = recognizer.rank (profile);
    ASSERT_FALSE (ranking.empty());
    EXPECT_EQ (ranking.front().scale, 1);
    // The peak of 3 is normalised to 1. A major set holding C matches it there and misses on its
    // six other notes, so the distance is 6 over 7 squared, times the weight of 1.
    EXPECT_FLOAT_EQ (ranking.front().distance, 6.0f / 49.0f);

    // Of the seven major pitch sets holding C, only the smallest mask value is ranked.
    int smallest = -1;
    // Row 1 is the lowest row in the map, so a major set shows it in front. Taking the first match
    // as the smallest relies on the masks being visited in ascending order. Here that is 1387, the
    // major set on root 1: bits 0, 1, 3, 5, 6, 8 and 10.
    for (const auto& [mask, pairs] : recognizer.getScaleMasks())
        if (pairs.front().scale == 1 && (mask & 1) != 0 && smallest < 0)
            smallest = mask;

    std::set<int> majorRootsRanked;
    // The shift is the distance from the root up to C. Root 7 gives 5, which is in the major
    // scale; root 2 gives 10, which is not, so that root is skipped.
    for (const auto& r : ranking)
        if (r.scale == 1 && ((cMajorMask >> ((12 - r.root) % 12)) & 1) != 0)
            majorRootsRanked.insert (r.root);

    ASSERT_EQ (majorRootsRanked.size(), 1u);
    const auto& best = recognizer.getScaleMasks().at (smallest);
    EXPECT_EQ (best.front().root, *majorRootsRanked.begin());
}

TEST (ScaleRecognizerRanking, ProfileBelowOneGivesNoRanking)
{
    KWScaleRecognizer recognizer;
    KWScaleRecognizer::Profile weak {};
    weak.fill (0.5f);
    KWScaleRecognizer::Profile broken {};
    broken[3] = std::numeric_limits<float>::quiet_NaN();

    // Three ways to miss the threshold of 1: all zeros, an even level of 0.5, and a NaN among
    // zeros.
    EXPECT_TRUE (recognizer.rank ({}).empty());
    EXPECT_TRUE (recognizer.rank (weak).empty());
    EXPECT_TRUE (recognizer.rank (broken).empty());
}

//==================================================================================================
TEST_F (ScaleRecognizerTest, CanHandleGoesByExtensionOfWavAndAiffOnly)
{
    const struct
    {
        const char* name;
        bool handled;
    } cases[] = { { "a.wav", true }, { "b.WAV", true }, { "c.aif", true }, { "d.aiff", true }, { "e.mp3", false }, { "f.flac", false }, { "g.ogg", false }, { "h", false } };

    // None of these files has been created, so the answer has to come from the path alone,
    // whatever the case of its letters.
    for (const auto& c : cases)
        EXPECT_EQ (recognizer.canHandle (fixture (c.name).getFullPathName()), c.handled) << c.name;

    // A path must be absolute: this one is refused despite its extension.
    EXPECT_FALSE (recognizer.canHandle ("relative.wav"));
    EXPECT_FALSE (recognizer.canHandle ({}));
}

TEST_F (ScaleRecognizerTest, TonesOfAScaleRankItsPitchSetFirst)
{
    // Each case lists the leading pairs of one pitch set. The notes 62, 64, 66, 67, 69, 71 and 73
    // are those of D major, so row 1 on root 2 leads and its relative minor, row 2 on root 11,
    // follows at the same distance.
    const struct
    {
        const char* name;
        Tones tones;
        std::vector<std::pair<int, int>> first; // (scale row, root) in ranking order
    } cases[] = {
        { "c-major.wav", { { 60, 62, 64, 65, 67, 69, 71 } }, { { 1, 0 }, { 2, 9 }, { 10, 2 } } },
        { "a-harmonic-minor.aiff", { { 57, 59, 60, 62, 64, 65, 68 }, 44100.0, 2 }, { { 3, 9 } } },
        { "d-major-48k.wav", { { 62, 64, 66, 67, 69, 71, 73 }, 48000.0, 2 }, { { 1, 2 }, { 2, 11 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = fixture (c.name);
        writeTones (file, c.tones);
        analyse (file);

        ASSERT_GE (recognizer.results.size(), c.first.size());
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_TRUE (samePair (recognizer.results[i], c.first[i].first, c.first[i].second))
                << i << ": " << recognizer.results[i].scale << " " << recognizer.results[i].root;

        // Pairs of one pitch set share a distance; the ranking never goes back.
        EXPECT_EQ (recognizer.results[0].distance, recognizer.results[c.first.size() - 1].distance);
        for (size_t i = 1; i < recognizer.results.size(); ++i)
            EXPECT_LE (recognizer.results[i - 1].distance, recognizer.results[i].distance);
    }
}

TEST_F (ScaleRecognizerTest, FilesWithoutUsableSoundFail)
{
    // Long enough that a header claiming 32767 channels still leaves whole frames to read.
    const Tones cMajor { { 60, 62, 64, 65, 67, 69, 71 } };

    // Seven notes of 13230 mono 16-bit samples make 185220 bytes. One frame of 32767 such samples
    // takes 65534 bytes, so two whole frames would fit.
    const auto valid = fixture ("valid.wav");
    writeTones (valid, cMajor);
    const auto validBytes = readAll (valid);

    const auto fmt = findChunk (validBytes, "fmt ");
    // A chunk cannot start at offset 0, where the file's own header lies, so zero means that none
    // was found.
    ASSERT_GT (fmt, 0u);

    // The patched offsets count from the chunk's name: 8 bytes of name and size, then 2 of format
    // tag, which puts the channel count at 10 and the sample rate at 12. The file with a silent
    // left channel has a full chord on the right and must still fail, so sound on the second
    // channel alone is not enough.
    const struct
    {
        const char* name;
        std::function<void (const juce::File&)> make;
    } cases[] = {
        { "one-step-noise.wav", [] (const juce::File& f)
          {
              // Digital near-silence: random steps of one least-significant bit.
              juce::Random random (7);
              // The random integer is 0, 1 or 2, so each sample is -1, 0 or 1 step of 16-bit
              // audio. The fixed seed keeps the noise the same in every run.
              writeSignal (f, 44100, [&] (int, int)
                           { return (float) (random.nextInt (3) - 1) / 32768.0f; });
          } },
        { "silent.aiff", [] (const juce::File& f)
          { writeTones (f, Tones { { -1, -1 } }); } },
        { "silent-left.wav", [] (const juce::File& f)
          { writeTones (f, Tones { { 60, 64, 67 }, 44100.0, 2, 0.3, 0.5f, true }); } },
        { "garbage.wav", [] (const juce::File& f)
          { f.replaceWithText ("this is no audio at all, only text pretending to be one"); } },
        { "empty.aif", [] (const juce::File& f)
          { f.create(); } },
        { "cut-in-header.wav", [&] (const juce::File& f)
          { writeBytes (f, juce::MemoryBlock (validBytes.getData(), 30)); } },
        { "rate-zero.wav", [&] (const juce::File& f)
          { auto b = validBytes; putLittleEndian (b, fmt + 12, 0, 4); writeBytes (f, b); } },
        { "channels-32767.wav", [&] (const juce::File& f)
          { auto b = validBytes; putLittleEndian (b, fmt + 10, 0x7fff, 2); writeBytes (f, b); } },
        { "huge-metadata.wav", [&] (const juce::File& f)
          {
              // A sampler chunk that claims nearly 4 GB, between the format and the audio.
              const auto data = findChunk (validBytes, "data");
              // The valid file is split where its data chunk starts and the false chunk goes in
              // between, so a reader meets the claim before it reaches any audio.
              juce::MemoryBlock b (validBytes.getData(), data);
              // The size bytes are little-endian and read 0xfffffff0, or 4294967280, though not
              // one byte of content follows.
              b.append ("smpl\xf0\xff\xff\xff", 8);
              b.append (static_cast<const char*> (validBytes.getData()) + data, validBytes.getSize() - data);
              writeBytes (f, b);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = fixture (c.name);
        c.make (file);

        const auto failedBefore = observer.failed;
        analyse (file);
        // Exactly one failure per file: the run has to end by itself, and to say so once.
        EXPECT_EQ (observer.failed, failedBefore + 1);
        EXPECT_TRUE (recognizer.results.empty());
    }
}

TEST_F (ScaleRecognizerTest, HeaderClaimingMoreAudioThanTheFileHoldsAnalysesWhatIsThere)
{
    const auto file = fixture ("long-claim.wav");
    writeTones (file, Tones { { 60, 62, 64, 65, 67, 69, 71 } });
    auto bytes = readAll (file);
    const auto data = findChunk (bytes, "data");
    ASSERT_GT (data, 0u);
    // The size field follows the four-letter name. Both this one and the size of the whole file at
    // offset 4 now claim almost 4 GB, while the samples stay as they were.
    putLittleEndian (bytes, data + 4, 0xfffffff0u, 4);
    putLittleEndian (bytes, 4, 0xfffffff8u, 4);

    // And a copy cut off in the middle of its samples.
    const auto cut = fixture ("cut.wav");
    writeBytes (file, bytes);
    // Half the bytes keep the header and its false sizes but lose the later notes, so reading must
    // end where the bytes do.
    writeBytes (cut, juce::MemoryBlock (bytes.getData(), bytes.getSize() / 2));

    for (const auto& f : { file, cut })
    {
        SCOPED_TRACE (f.getFileName());
        const auto finishedBefore = observer.finished;
        analyse (f);
        EXPECT_EQ (observer.finished, finishedBefore + 1);
        EXPECT_FALSE (recognizer.results.empty());
    }
}

TEST_F (ScaleRecognizerTest, StopEndsTheReadingAtTheNextBlock)
{
    const auto file = fixture ("c-then-f-sharp.wav");
    // One second of C, then one of F sharp. The stop comes at 0.3 of the file, which leaves a
    // margin before the second note begins at 0.5.
    writeTones (file, Tones { { 60, 66 }, 44100.0, 1, 1.0 });

    // On the message thread the progress listener runs inside the read loop.
    struct StopHalfWay : public KWListener
    {
    } stopper;
    recognizer.progress.connect (&stopper, [this] (float p)
                                 {
                                     if (p >= 0.3f)
                                         recognizer.requestStop(); });

    // Called directly, this returns the profile gathered so far instead of reporting through a
    // signal, so the part read before the stop can be examined.
    const auto profile = recognizer.computeChroma (file.getFullPathName());
    EXPECT_GT (profile[0], 1.0f);
    // Exactly zero, since the partial profile may hold nothing of the second note. The check above
    // shows that the first half was counted.
    EXPECT_EQ (profile[6], 0.0f);
}

TEST_F (ScaleRecognizerTest, StoppedRunStillEndsWithBusyCleared)
{
    const auto file = fixture ("tones.wav");
    writeTones (file, Tones { { 60, 62, 64, 65, 67, 69, 71 } });

    recognizer.start (file.getFullPathName());
    // Busy is set before start returns, with no need to pump messages first.
    EXPECT_TRUE (recognizer.busy.getValue());
    recognizer.requestStop();

    // A stop this early may leave enough for a ranking or not, so either signal will do, as long
    // as there is exactly one.
    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return observer.finished + observer.failed == 1; }));
    EXPECT_FALSE (recognizer.busy.getValue());

    // The next analysis starts afresh and runs to its end.
    analyse (file);
    // One end for the stopped run and one for this: neither is lost or reported twice.
    EXPECT_EQ (observer.finished + observer.failed, 2);
    EXPECT_FALSE (recognizer.results.empty());
}

TEST_F (ScaleRecognizerTest, SecondStartSupersedesTheFirstAndOnlyItReports)
{
    const auto first = fixture ("c-major.wav");
    writeTones (first, Tones { { 60, 62, 64, 65, 67, 69, 71 } });
    const auto second = fixture ("tones.aiff");
    writeTones (second, Tones { { 62, 64, 66, 67, 69, 71, 73 } });

    // No messages are pumped between the two starts, so an end of the first run can at best be
    // waiting in the queue when the second begins.
    recognizer.start (first.getFullPathName());
    recognizer.start (second.getFullPathName());
    EXPECT_TRUE (recognizer.busy.getValue());

    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return observer.finished + observer.failed > 0 && ! recognizer.busy.getValue(); }));

    // The first run handed its end over before the second began: by now it has been dropped.
    EXPECT_EQ (observer.finished, 1);
    EXPECT_EQ (observer.failed, 0);
    EXPECT_FALSE (recognizer.busy.getValue());
    ASSERT_FALSE (recognizer.results.empty());
    // Root 2 belongs to the second file; the first would have put root 0 in front.
    EXPECT_TRUE (samePair (recognizer.results.front(), 1, 2));
}

TEST_F (ScaleRecognizerTest, SecondStartDuringALongRunStopsItAtItsNextBlock)
{
    // Three minutes of a scale: far more than the blocks a stop still leaves to read.
    const auto longFile = fixture ("long.wav");
    std::vector<int> notes;
    // 600 notes of 0.3 seconds make 180 seconds, cycling through the seven notes of C major.
    for (int i = 0; i < 600; ++i)
        notes.push_back (std::array<int, 7> { 60, 62, 64, 65, 67, 69, 71 }[(size_t) (i % 7)]);
    writeTones (longFile, Tones { notes });

    recognizer.start (longFile.getFullPathName());
    // The first run must be reading before it is superseded; otherwise the test would only show
    // that a run can be stopped before it starts.
    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return recognizer.progress.getValue() > 0.02f; }));

    // A watcher reads the progress while the second start waits for the first run. Had that run
    // gone on to the end of its file, its progress would have climbed to 1 meanwhile. The second
    // file does not exist, so the second run writes no progress but its 0.
    std::atomic<bool> watching { true };
    std::atomic<float> highest { 0.0f };
    std::thread watcher ([&]
                         {
                             while (watching)
                             {
                                 // Only the watcher writes this value, so loading and storing in
                                 // two steps loses nothing.
                                 highest = juce::jmax (highest.load(), recognizer.progress.getValue());
                                 std::this_thread::yield();
                             } });
    const auto before = recognizer.progress.getValue();
    // The watcher is still running here because start blocks until the first run has ended. It is
    // stopped right afterwards, so it sees just that stretch.
    recognizer.start (fixture ("missing.wav").getFullPathName());
    watching = false;
    watcher.join();

    // Guards the meaning of the next check: had the run been nearly done already, a high reading
    // would not show that it ignored the stop.
    ASSERT_LT (before, 0.5f) << "most of the file was still to read";
    EXPECT_LT (highest.load(), 0.9f) << "the first run read on from " << before;

    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return ! recognizer.busy.getValue(); },
                                        60000));
    EXPECT_EQ (observer.finished, 0) << "the superseded run reports nothing";
    // The one failure is that of the missing file.
    EXPECT_EQ (observer.failed, 1);
}

TEST_F (ScaleRecognizerTest, DestroyingDuringAnAnalysisJoinsTheWorker)
{
    const auto file = fixture ("tones.wav");
    writeTones (file, Tones { { 60, 62, 64, 65, 67, 69, 71 } });

    {
        // A recognizer of its own, unknown to the observer, whose destructor runs at the closing
        // brace while its analysis may still be reading the file.
        KWScaleRecognizer other;
        other.start (file.getFullPathName());
    }

    // The run's late hand-over finds no recognizer and does nothing.
    MessagePump::run (50);
}

TEST_F (ScaleRecognizerTest, FileShorterThanOneWindowIsAnalysed)
{
    const auto file = fixture ("short-a.wav");
    writeTones (file, Tones { { 69 }, 44100.0, 1, 0.3 });
    analyse (file);

    // Little more than one note: a major pitch set holding A comes first.
    ASSERT_FALSE (recognizer.results.empty());
    const auto& best = recognizer.results.front();
    EXPECT_EQ (best.scale, 1);
    // Pitch class 9 is A. With root 2 the distance is 7, which the major scale holds; with root 3
    // it is 6, which it does not. Adding 12 keeps the number from going negative.
    EXPECT_NE ((cMajorMask >> ((9 - best.root + 12) % 12)) & 1, 0) << best.root;
}

//==================================================================================================
TEST_F (ScaleRecognizerTest, LevelOfARecordingDoesNotChangeItsRanking)
{
    // With a fixed gate of 0.1 RMS the two quieter files got no answer at all.
    std::vector<std::pair<int, int>> reference;

    for (const auto* extension : { ".wav", ".aiff" })
    {
        for (const auto level : { -1.0, -13.0, -30.0 })
        {
            const auto name = "progression" + juce::String (level) + extension;
            SCOPED_TRACE (name);
            const auto samples = progression (level);
            const auto file = fixture (name);
            writeSignal (file, (int) samples.size(), [&] (int, int i)
                         { return samples[(size_t) i]; });

            const auto failedBefore = observer.failed;
            analyse (file);
            // Stops at a failed run, which would leave no ranking to compare.
            ASSERT_EQ (observer.failed, failedBefore);
            ASSERT_GT (recognizer.results.size(), 2u);
            EXPECT_TRUE (samePair (recognizer.results.front(), 1, 0));

            const auto pairs = pairsOf (recognizer.results);
            if (reference.empty())
                reference = pairs;

            // The whole order, not only the winner.
            EXPECT_EQ (pairs, reference);
        }
    }
}

TEST_F (ScaleRecognizerTest, ExtremeSamplesGetTheSameOutcomeFromARunAsFromTheDirectCall)
{
    // 32-bit float files hold levels no fixed-point file can. The profile counts peaks, not their
    // level, so each of these ranks, in a run as in the direct call.
    const auto cMajorTone = [] (int i)
    {
        const int notes[] = { 60, 62, 64, 65, 67, 69, 71 };
        // 13230 samples are 0.3 seconds at 44100 Hz: sample 13230 moves on to note 62, and after
        // seven notes the scale starts again.
        const auto note = notes[(i / 13230) % 7];
        return std::sin (juce::MathConstants<double>::twoPi * noteFrequency (note) * i / 44100.0);
    };

    // A sample of 1e30 fits in a float, but its square of 1e60 lies far beyond the largest float
    // of about 3.4e38. Energy summed in plain floats would become infinite, and these cases would
    // lose their ranking.
    const struct
    {
        const char* name;
        std::function<float (int)> sample;
        bool cMajorFirst; // a square wave's odd partials tilt it towards the fifth's key
    } cases[] = {
        { "sine-1e30.wav", [&] (int i)
          { return (float) (1.0e30 * cMajorTone (i)); },
          true },
        { "square-1e30.wav", [&] (int i)
          { return cMajorTone (i) >= 0.0 ? 1.0e30f : -1.0e30f; },
          false },
        { "sine-above-full-scale.wav", [&] (int i)
          { return (float) (8.0 * cMajorTone (i)); },
          true },
        { "sine-quiet.wav", [&] (int i)
          { return (float) (1.0e-3 * cMajorTone (i)); },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = fixture (c.name);
        // 92610 samples cover the seven notes once. The closing arguments ask for one channel and
        // 32 bits, as a 16-bit file could not store such levels.
        writeSignal (
            file, 7 * 13230, [&] (int, int i)
            { return c.sample (i); },
            1,
            32);

        // The reference comes from the same file by way of the direct calls, before the run that
        // has to reproduce it to the last bit.
        const auto direct = recognizer.rank (recognizer.computeChroma (file.getFullPathName()));
        ASSERT_FALSE (direct.empty());

        if (c.cMajorFirst)
        {
            EXPECT_TRUE (samePair (direct.front(), 1, 0)) << direct.front().scale << " " << direct.front().root;
        }

        const auto finishedBefore = observer.finished;
        analyse (file);
        EXPECT_EQ (observer.finished, finishedBefore + 1);
        ASSERT_EQ (recognizer.results.size(), direct.size());

        // The distances are compared as bytes, so a run that adds up in another order and rounds
        // differently is caught even when the ranking stays the same.
        for (size_t i = 0; i < direct.size(); ++i)
            EXPECT_TRUE (samePair (recognizer.results[i], direct[i].scale, direct[i].root)
                         && std::memcmp (&recognizer.results[i].distance, &direct[i].distance, sizeof (float)) == 0)
                << i;
    }
}

TEST_F (ScaleRecognizerTest, PipesDevicesAndFoldersAreRefusedWithoutReading)
{
    const auto pipe = fixture ("pipe.wav");
    // Opening a pipe for reading normally blocks until somebody opens it for writing, which would
    // hang the worker. Pipe and folder both carry a .wav name, so the extension cannot be what
    // rules them out.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto folder = fixture ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());

    // /dev/zero would deliver bytes without end and /dev/null none at all.
    for (const auto& path : { pipe.getFullPathName(), folder.getFullPathName(), juce::String ("/dev/zero"), juce::String ("/dev/null") })
    {
        SCOPED_TRACE (path);
        const auto failedBefore = observer.failed;
        const auto endedBefore = observer.finished + observer.failed;
        recognizer.start (path);

        const auto ended = MessagePump::runUntil ([&]
                                                  { return observer.finished + observer.failed > endedBefore; });

        if (! ended && path == pipe.getFullPathName())
        {
            // A reader waiting for a writer: give it one that writes nothing, so the test ends.
            const auto writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close (writer);
        }

        // Checked only after the rescue: a blocked run still fails the test, but its worker is no
        // longer stuck when the fixture is destroyed.
        ASSERT_TRUE (ended);
        EXPECT_EQ (observer.failed, failedBefore + 1);
        EXPECT_TRUE (recognizer.results.empty());
        EXPECT_FALSE (recognizer.busy.getValue());
    }
}

TEST_F (ScaleRecognizerTest, ValidButUnusualFilesAreAnalysedForTheirAudio)
{
    const auto samples = progression (-6.0);
    const auto plain = fixture ("plain.wav");
    writeSignal (plain, (int) samples.size(), [&] (int, int i)
                 { return samples[(size_t) i]; });
    analyse (plain);
    ASSERT_GT (recognizer.results.size(), 2u);
    // The ranking of the untouched file. The WAV variants below hold the same samples, so each has
    // to give this whole order.
    const auto expected = pairsOf (recognizer.results);

    const auto bytes = readAll (plain);
    const auto fmt = findChunk (bytes, "fmt ");
    const auto data = findChunk (bytes, "data");
    ASSERT_GT (fmt, 0u);
    ASSERT_GT (data, fmt);

    const auto* raw = static_cast<const char*> (bytes.getData());
    // Inserts a chunk ahead of the audio and then corrects the file's own size at offset 4, which
    // leaves out the 8 bytes of name and size before it.
    const auto withBeforeData = [&] (const juce::MemoryBlock& chunk)
    {
        juce::MemoryBlock b (raw, data);
        b.append (chunk.getData(), chunk.getSize());
        b.append (raw + data, bytes.getSize() - data);
        putLittleEndian (b, 4, (std::uint32_t) (b.getSize() - 8), 4);
        return b;
    };
    // Leaves the size at offset 4 alone, so the added bytes lie beyond what the header claims. The
    // length is passed in because the chunks contain zero bytes.
    const auto withAtEnd = [&] (const char* chunk, size_t size)
    {
        auto b = bytes;
        b.append (chunk, size);
        return b;
    };

    // The cut-off lists claim 4096 bytes, though only 15 and 14 follow their size field. The
    // odd-length chunk claims 3 bytes and has a fourth for padding: chunks start at even offsets,
    // so a reader that skips just 3 would miss the data chunk's name.
    const struct
    {
        const char* name;
        std::function<juce::MemoryBlock()> make;
    } cases[] = {
        // A list chunk that claims more than the file holds (a copy cut off in its metadata).
        { "trailing-cut-off-info.wav", [&]
          { return withAtEnd ("LIST\x00\x10\x00\x00INFOINAM\x20\x00\x00\x00Tit", 23); } },
        // The same for a list of labels, on which the WAV reader alone would loop for ever.
        { "trailing-cut-off-labels.wav", [&]
          { return withAtEnd ("LIST\x00\x10\x00\x00"
                              "adtllabl\x10\x00\x00\x00\x01\x00",
                              22); } },
        { "trailing-cut-off-sampler.wav", [&]
          { return withAtEnd ("smpl\xf0\xff\xff\xff\x00\x00", 10); } },
        { "zero-length-chunk-before-data.wav", [&]
          { return withBeforeData (juce::MemoryBlock ("JUNK\0\0\0\0", 8)); } },
        { "zero-length-list-before-data.wav", [&]
          { return withBeforeData (juce::MemoryBlock ("LIST\0\0\0\0", 8)); } },
        { "odd-length-chunk-before-data.wav", [&]
          { return withBeforeData (juce::MemoryBlock ("abcd\x03\0\0\0xyz\0", 12)); } },
        { "rf64.wav", [&]
          {
              // RF64 with its sizes in a ds64 chunk and 0xffffffff in the 32-bit fields.
              juce::MemoryBlock b;
              // 12 bytes of file header and 8 of chunk header. The size of 0x1c announces the 28
              // bytes added next.
              b.append ("RF64\xff\xff\xff\xffWAVEds64\x1c\0\0\0", 20);
              // Sizes in this chunk are 64 bits wide. Starting from zeros, writing the low 32 bits
              // is enough for so small a file.
              juce::MemoryBlock sizes (28, true);
              // The new file is longer by the 36 bytes of the ds64 chunk, and its size again
              // leaves out the first 8.
              putLittleEndian (sizes, 0, (std::uint32_t) (bytes.getSize() + 36 - 8), 4);
              // What follows the data chunk's 8-byte header, which takes the audio to run to the
              // end of the file.
              putLittleEndian (sizes, 8, (std::uint32_t) (bytes.getSize() - data - 8), 4);
              b.append (sizes.getData(), sizes.getSize());
              b.append (raw + 12, bytes.getSize() - 12);
              // The old 12-byte header gave way to 48 bytes, so each chunk moved by 36: a data
              // chunk at 80 would now be at 116, with its size field at 120.
              putLittleEndian (b, 48 + data - 12 + 4, 0xffffffffu, 4);
              return b;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = fixture (c.name);
        writeBytes (file, c.make());

        const auto finishedBefore = observer.finished;
        analyse (file);
        ASSERT_EQ (observer.finished, finishedBefore + 1);
        EXPECT_EQ (pairsOf (recognizer.results), expected);
    }

    // AIFF written by JUCE, with a cut-off chunk after its sound.
    const auto aiff = fixture ("cut-off-tail.aiff");
    writeSignal (aiff, (int) samples.size(), [&] (int, int i)
                 { return samples[(size_t) i]; });
    auto aiffBytes = readAll (aiff);
    // AIFF stores sizes big-endian, so this chunk claims 1048576 bytes and has 4.
    aiffBytes.append ("ANNO\x00\x10\x00\x00note", 12);
    writeBytes (aiff, aiffBytes);
    analyse (aiff);
    // The samples are those of the WAV file, so the container must not change the order either.
    EXPECT_EQ (pairsOf (recognizer.results), expected);
}

TEST_F (ScaleRecognizerTest, OneThreadAndPoolGiveTheSameProfileToTheBit)
{
    // Several tasks' worth of windows, loud from the first sample, with a quiet stretch so the
    // gate matters too.
    const auto samples = progression (-3.0, 4.5);
    const auto file = fixture ("seven-tasks.wav");
    writeSignal (
        file, (int) samples.size(), [&] (int, int i)
        { return samples[(size_t) i] * (i >= 60000 && i < 140000 ? 0.05f : 1.0f); },
        2,
        24);

    // The single-threaded result is the reference for all pool sizes.
    const auto one = recognizer.analyseFile (file.getFullPathName(), 1);
    ASSERT_GT (*std::max_element (one.profile.begin(), one.profile.end()), 1.0f);

    // One thread reads each task's audio on from the previous task's; a thread of the pool reads
    // most of its tasks whole.
    for (const auto threads : { 2, 3, 8, 0 })
    {
        SCOPED_TRACE (threads);
        const auto pool = recognizer.analyseFile (file.getFullPathName(), threads);
        // Float addition depends on its order, so equal bits mean that neither the split among
        // workers nor the order in which they end reaches the sums.
        EXPECT_EQ (std::memcmp (pool.profile.data(), one.profile.data(), sizeof (one.profile)), 0);
        EXPECT_EQ (pool.loudness, one.loudness);

        const auto a = recognizer.rank (one.profile);
        const auto b = recognizer.rank (pool.profile);
        ASSERT_EQ (a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE (a[i].scale == b[i].scale && a[i].root == b[i].root && a[i].distance == b[i].distance) << i;
    }
}

TEST_F (ScaleRecognizerTest, StopDuringAPoolRunEndsEveryWorkerAtOnce)
{
    // Eight seconds of C, then eight of F sharp: a stop in the first half never reads the second.
    const auto file = fixture ("c-then-f-sharp-long.wav");
    writeTones (file, Tones { { 60, 66 }, 44100.0, 1, 8.0 });

    struct StopEarly : public KWListener
    {
    } stopper;
    // A fifth of 16 seconds is 3.2, which leaves nearly five seconds of C for blocks the workers
    // have already taken on when the stop arrives.
    recognizer.progress.connect (&stopper, [this] (float p)
                                 {
                                     if (p >= 0.2f)
                                         recognizer.requestStop(); });

    // On the message thread the progress listener runs while the pool's workers are running; the
    // call returns only after every worker has ended.
    const auto profile = recognizer.computeChroma (file.getFullPathName(), 4);
    EXPECT_GT (profile[0], 1.0f);
    // A worker that went on after the stop would sooner or later have counted an F sharp.
    EXPECT_EQ (profile[6], 0.0f);

    // A stop through start() ends the run too, and the next one runs to its end.
    stopper.unbindAll();
    recognizer.start (file.getFullPathName());
    recognizer.requestStop();
    ASSERT_TRUE (MessagePump::runUntil ([&]
                                        { return observer.finished + observer.failed == 1; }));
    EXPECT_FALSE (recognizer.busy.getValue());

    analyse (file);
    EXPECT_EQ (observer.finished + observer.failed, 2);
    ASSERT_FALSE (recognizer.results.empty());
    // Two major sets hold both C and F sharp: root 1 with mask 1387 and root 7 with mask 2773. At
    // equal distance only the smaller mask is ranked, so root 1 wins. A run that had heard just
    // the first note could not be told apart by this pair alone.
    EXPECT_TRUE (samePair (recognizer.results.front(), 1, 1)) << recognizer.results.front().scale << " " << recognizer.results.front().root;
}

} // namespace KWScaleRecognizerTests
