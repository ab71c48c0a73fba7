#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** A WAV or AIFF file opened for analysis, which several threads may read at once, each through
    a reader of its own.

    Only regular files are opened (pipes, devices and folders are refused before they are opened),
    and the format readers are shown only the file's format chunk and the header of its audio
    chunk, rebuilt in memory, followed by the audio bytes that the file really holds: metadata
    chunks with sizes that run past the file's end or stop the readers early are never parsed.
*/
class KWAudioFile
{
public:
    /** Opens the file: nullptr for a relative path, anything but a regular file, a file that none
        of the formats opens, a header outside what is analysed (1 to 64 channels; 8, 16, 24 or 32
        bits; a finite positive sample rate) and a file without one whole frame of audio. The
        formats must outlive the file. Any one thread.
    */
    static std::unique_ptr<KWAudioFile> open (const juce::String& path, juce::AudioFormatManager& formats);

    ~KWAudioFile();

    /** Frames to analyse: the header's length, or fewer when the file holds fewer. */
    juce::int64 getLength() const noexcept { return length; }

    float getSampleRate() const noexcept { return sampleRate; }

    /** The reader that opened the file, for the thread that called open(). */
    juce::AudioFormatReader& getReader() const noexcept { return *reader; }

    /** A reader of its own for the calling thread; nullptr when the file no longer opens. */
    std::unique_ptr<juce::AudioFormatReader> createReader() const;

    /** Reads channel 0 from `start` into dest, with silence beyond the analysed length and where
        the read fails; false when it failed. The reader is one of this file's.
    */
    bool readChannel0 (juce::AudioFormatReader& fileReader, juce::int64 start, float* dest, int numSamples) const;

private:
    class RegularFile;
    struct Layout;
    class LayoutStream;

    KWAudioFile (std::unique_ptr<RegularFile>, std::unique_ptr<Layout>, juce::AudioFormatManager&);

    std::unique_ptr<RegularFile> file;
    std::unique_ptr<Layout> layout;
    juce::AudioFormatManager& formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 length = 0;
    float sampleRate = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWAudioFile)
};
