/*
 * Writes small WAV and AIFF files into a temporary folder, damages some of them byte by byte, and
 * checks what KWAudioFile::open accepts and which length and samples it then reports. The expected
 * samples come from JUCE's own format reader on an intact file, so rounding to the file's bit
 * depth is the same on both sides. The fixture owns the folder and the format manager that the
 * tests share with open. An opened file hands out one reader through getReader and further ones
 * through createReader, which the thread test needs.
 */
#include "engine/KWAudioFile.h"

#include "helpers/AudioFileWriting.h"
#include "helpers/ScopedTempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

namespace KWAudioFileTests
{
/** Channel 0 is a ramp of distinct values (exact in 16 and 24 bits), the others its negation. */
float sampleAt (int channel, int i)
{
    // 37 and 20000 have no common factor, so 20000 samples pass before a value repeats. Dividing
    // by 2^14 makes each value a multiple of 2/32768, which 16 bits hold exactly: sample 1 is (37
    // - 10000) / 16384, about -0.608.
    const auto value = (float) ((i * 37) % 20000 - 10000) / 16384.0f;
    // With the sign turned in the other channels, reading or mixing in the wrong channel cannot go
    // unnoticed.
    return channel == 0 ? value : -value;
}

void writeFile (const juce::File& file, int numSamples, int channels, int bits, double sampleRate)
{
    AudioFileWriting::writeSignal (file, numSamples, sampleAt, channels, bits, sampleRate);
}

/** Channel 0 as JUCE's own reader reads it from the unchanged file. */
std::vector<float> readDirectly (juce::AudioFormatManager& formats, const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // A file that JUCE cannot read gives an empty vector, so callers find out by its size.
    std::vector<float> samples ((size_t) (reader != nullptr ? reader->lengthInSamples : 0));
    if (reader != nullptr)
    {
        // One destination channel is passed, so only channel 0 is fetched, whatever the file
        // holds.
        float* dest = samples.data();
        reader->read (&dest, 1, 0, (int) samples.size());
    }
    return samples;
}

using AudioFileWriting::findChunk;
using AudioFileWriting::putLittleEndian;

class AudioFileTest : public ::testing::Test
{
protected:
    AudioFileTest()
    {
        // The manager takes ownership of the formats; the flag marks WAV as the default one.
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
    }

    // This only builds the path; the file exists once a test has written it.
    juce::File fixture (const juce::String& name) const { return home.folder().getChildFile (name); }

    ScopedTempHome home;
    juce::AudioFormatManager formats;
};

TEST_F (AudioFileTest, OpensWavAndAiffAndReadsChannelZeroAsTheFormatReadersDo)
{
    const struct
    {
        const char* name;
        int samples, channels, bits;
        double sampleRate;
    } cases[] = {
        { "mono-16.wav", 20000, 1, 16, 44100.0 },
        { "stereo-24.aiff", 17000, 2, 24, 48000.0 },
        { "float.wav", 5000, 3, 32, 96000.0 },
        { "eight-bit.wav", 3000, 1, 8, 22050.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = fixture (c.name);
        writeFile (file, c.samples, c.channels, c.bits, c.sampleRate);

        const auto audio = KWAudioFile::open (file.getFullPathName(), formats);
        ASSERT_NE (audio, nullptr);
        EXPECT_EQ (audio->getLength(), c.samples);
        EXPECT_EQ (audio->getSampleRate(), (float) c.sampleRate);

        const auto expected = readDirectly (formats, file);
        ASSERT_EQ (expected.size(), (size_t) c.samples);

        // From the middle on, past the end: the rest is silence, and the read succeeds.
        const auto start = c.samples / 3;
        // For 20000 samples the read starts at 6666, so 13334 samples come from the file and 6666
        // lie past its end. The filling of 99 would show up wherever the read left the tail
        // untouched instead of writing silence.
        std::vector<float> read ((size_t) c.samples, 99.0f);
        EXPECT_TRUE (audio->readChannel0 (audio->getReader(), start, read.data(), c.samples));

        for (int i = 0; i < c.samples; ++i)
        {
            const auto want = start + i < c.samples ? expected[(size_t) (start + i)] : 0.0f;
            ASSERT_EQ (read[(size_t) i], want) << i;
        }
    }
}

TEST_F (AudioFileTest, ReadersOfSeveralThreadsReadTheSameSamples)
{
    const auto file = fixture ("shared.wav");
    writeFile (file, 100000, 2, 16, 44100.0);
    const auto audio = KWAudioFile::open (file.getFullPathName(), formats);
    ASSERT_NE (audio, nullptr);
    const auto expected = readDirectly (formats, file);

    // All four buffers have their full size before the first thread starts, so no vector moves
    // while a thread writes into it.
    std::vector<std::vector<float>> reads (4, std::vector<float> (expected.size()));
    std::vector<std::thread> threads;

    for (auto& read : reads)
        threads.emplace_back ([&]
                              {
                                  // A reader keeps a position in its stream, so each thread needs
                                  // its own; the KWAudioFile itself is shared.
                                  const auto reader = audio->createReader();
                                  // The buffer then stays at zero, and the comparison after the
                                  // join fails in the main thread.
                                  if (reader == nullptr)
                                      return;

                                  // Backwards in blocks, so the readers seek all the time.
                                  for (int start = (int) read.size() - 4096; start > -4096; start -= 4096)
                                  {
                                      // The last block may begin before the file: from 95904 the
                                      // starts go down to 1696 and then -2400, which is raised to
                                      // 0. That block reads samples 0 to 4095 and overlaps the one
                                      // before it.
                                      const auto first = std::max (start, 0);
                                      audio->readChannel0 (*reader, first, read.data() + first, std::min (4096, (int) read.size() - first));
                                  } });

    for (auto& t : threads)
        t.join();

    for (const auto& read : reads)
        EXPECT_EQ (read, expected);
}

TEST_F (AudioFileTest, OnlyTheFramesTheFileHoldsAreAnalysed)
{
    const auto file = fixture ("claims-more.wav");
    writeFile (file, 10000, 2, 16, 44100.0);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto data = findChunk (bytes, "data");
    ASSERT_GT (data, 0u);

    // The header claims nearly 4 GB; the file is then cut off in the middle of a frame.
    putLittleEndian (bytes, data + 4, 0xfffffff0u, 4);
    // A frame is two channels of 2 bytes, and 8 bytes of chunk id and length precede the sound.
    // The cut leaves 6001 whole frames and half of the next, and the half must not count.
    const auto cut = data + 8 + 4 * 6001 + 2;
    file.replaceWithData (bytes.getData(), cut);

    const auto audio = KWAudioFile::open (file.getFullPathName(), formats);
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->getLength(), 6001);

    // An AIFF whose sound starts 1000 frames into its chunk: the header's frame count and the
    // chunk's length both count those frames too.
    const auto aiff = fixture ("offset.aiff");
    writeFile (aiff, 10000, 2, 16, 44100.0);
    juce::MemoryBlock aiffBytes;
    aiff.loadFileAsData (aiffBytes);
    const auto sound = findChunk (aiffBytes, "SSND");
    ASSERT_GT (sound, 0u);
    // The offset is the first four-byte field after the chunk's id and length; its upper two bytes
    // stay zero and 0x0fa0 is 4000. At 4 bytes a frame that skips 1000 frames, which leaves 9000
    // of the 10000.
    static_cast<std::uint8_t*> (aiffBytes.getData())[sound + 8 + 2] = 0x0f; // offset 4000 bytes, big-endian
    static_cast<std::uint8_t*> (aiffBytes.getData())[sound + 8 + 3] = 0xa0;
    aiff.replaceWithData (aiffBytes.getData(), aiffBytes.getSize());

    const auto offsetAudio = KWAudioFile::open (aiff.getFullPathName(), formats);
    ASSERT_NE (offsetAudio, nullptr);
    EXPECT_EQ (offsetAudio->getLength(), 9000);
}

TEST_F (AudioFileTest, WhatCannotBeAnalysedDoesNotOpen)
{
    const auto valid = fixture ("valid.wav");
    writeFile (valid, 5000, 1, 16, 44100.0);
    juce::MemoryBlock validBytes;
    valid.loadFileAsData (validBytes);
    const auto fmt = findChunk (validBytes, "fmt ");
    ASSERT_GT (fmt, 0u);

    // Works on a copy, so each case differs from the valid file in a single field. Offsets count
    // from the chunk's id: the channel count is at 10 and the sample rate at 12.
    const auto withFormat = [&] (size_t offset, std::uint32_t value, int bytes)
    {
        auto b = validBytes;
        putLittleEndian (b, fmt + offset, value, bytes);
        return b;
    };

    const struct
    {
        const char* name;
        std::function<void (const juce::File&)> make;
    } cases[] = {
        { "text.wav", [] (const juce::File& f)
          { f.replaceWithText ("no audio here"); } },
        { "empty.aiff", [] (const juce::File& f)
          { f.create(); } },
        { "no-frames.wav", [] (const juce::File& f)
          { writeFile (f, 0, 1, 16, 44100.0); } },
        { "rate-zero.wav", [&] (const juce::File& f)
          { const auto b = withFormat (12, 0, 4); f.replaceWithData (b.getData(), b.getSize()); } },
        { "channels-65.wav", [&] (const juce::File& f)
          { const auto b = withFormat (10, 65, 2); f.replaceWithData (b.getData(), b.getSize()); } },
        { "folder.wav", [] (const juce::File& f)
          { f.createDirectory(); } },
        { "pipe.wav", [] (const juce::File& f)
          { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = fixture (c.name);
        c.make (file);
        EXPECT_EQ (KWAudioFile::open (file.getFullPathName(), formats), nullptr);
    }

    // A bare name is refused although a fixture of that name exists, and so is a device that never
    // comes to an end. The last line is the counter-check: the unpatched file opens by its full
    // path, so the patched fields cause the refusals above.
    EXPECT_EQ (KWAudioFile::open ("valid.wav", formats), nullptr);
    EXPECT_EQ (KWAudioFile::open ("/dev/zero", formats), nullptr);
    EXPECT_NE (KWAudioFile::open (valid.getFullPathName(), formats), nullptr);
}

TEST_F (AudioFileTest, ChunksBetweenFormatAndAudioAreNotParsed)
{
    const auto plain = fixture ("plain.wav");
    writeFile (plain, 8000, 1, 16, 44100.0);
    juce::MemoryBlock bytes;
    plain.loadFileAsData (bytes);
    const auto data = findChunk (bytes, "data");

    // A sampler chunk that claims nearly 4 GB and a zero-length list, before the audio.
    juce::MemoryBlock b (bytes.getData(), data);
    // The byte counts are given because the literals contain zeros, at which a string length would
    // stop: 8 is id and length, 12 has four bytes of content as well.
    b.append ("LIST\0\0\0\0", 8);
    b.append ("smpl\x04\0\0\0abcd", 12);
    b.append (static_cast<const char*> (bytes.getData()) + data, bytes.getSize() - data);
    // The length at byte 4 counts everything after the first 8 bytes, so it has to grow by the 20
    // inserted bytes.
    putLittleEndian (b, 4, (std::uint32_t) (b.getSize() - 8), 4);
    const auto odd = fixture ("odd.wav");
    odd.replaceWithData (b.getData(), b.getSize());

    const auto audio = KWAudioFile::open (odd.getFullPathName(), formats);
    ASSERT_NE (audio, nullptr);
    ASSERT_EQ (audio->getLength(), 8000);

    std::vector<float> read (8000);
    EXPECT_TRUE (audio->readChannel0 (audio->getReader(), 0, read.data(), 8000));
    // The reference is the file without the extra chunks: they must neither shift nor change a
    // sample.
    EXPECT_EQ (read, readDirectly (formats, plain));
}
} // namespace KWAudioFileTests
