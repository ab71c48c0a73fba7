#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

/** Audio files written with JUCE's own WAV and AIFF writers, and the byte edits that spoil them,
    for the tests of what reads them.
*/
namespace AudioFileWriting
{
/** Replaces the file with a writer for it: AIFF for an ".aif" or ".aiff" file, WAV otherwise.
    Fails the test (leaving writer empty) when either cannot be made.
*/
inline void openWriter (const juce::File& file, double sampleRate, int channels, int bits, std::unique_ptr<juce::AudioFormatWriter>& writer)
{
    writer.reset();
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("aif;aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    writer.reset (format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
}

/** Writes numSamples frames of signal (channel, frame) -> sample (by the file's extension). */
inline void writeSignal (const juce::File& file, int numSamples, const std::function<float (int, int)>& signal, int channels = 1, int bits = 16, double sampleRate = 44100.0)
{
    std::unique_ptr<juce::AudioFormatWriter> writer;
    openWriter (file, sampleRate, channels, bits, writer);
    if (writer == nullptr)
        return;

    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, signal (ch, i));

    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, numSamples));
}

/** Stores value in its lowest bytes, least significant first, from byte at on. */
inline void putLittleEndian (juce::MemoryBlock& block, size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        static_cast<std::uint8_t*> (block.getData())[at + (size_t) i] = (std::uint8_t) (value >> (8 * i));
}

/** Byte position of a RIFF chunk's header, or 0. */
inline size_t findChunk (const juce::MemoryBlock& block, const char* id)
{
    const auto* data = static_cast<const char*> (block.getData());

    for (size_t i = 12; i + 4 <= block.getSize(); ++i)
        if (std::memcmp (data + i, id, 4) == 0)
            return i;

    return 0;
}
} // namespace AudioFileWriting
