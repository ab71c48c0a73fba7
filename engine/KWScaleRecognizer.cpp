#include "engine/KWScaleRecognizer.h"

#include "core/KWDeferNotifications.h"
#include "core/KWTheoryTables.h"
#include "engine/KWPitch.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int fftOrder = 14;
constexpr int fftSize = 1 << fftOrder;
constexpr int hopSize = 128;
constexpr int chunksPerWindow = fftSize / hopSize;

// Audio is held twice a window long, so a refill reads a window's worth of new samples at once.
constexpr int bufferSize = 2 * fftSize;
constexpr int chunksPerBuffer = bufferSize / hopSize;

// Only bins 1..1023 can become peaks; their neighbours need magnitudes up to bin 1024.
constexpr int numPeakBins = 1024;
constexpr int numPeaks = 5;
constexpr double loudnessGate = 0.1;

// Beyond this, a header is taken as hostile rather than as a real recording.
constexpr unsigned int maxChannels = 64;

std::uint32_t readLittleEndian32 (const std::uint8_t* p) noexcept
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

std::uint32_t readBigEndian32 (const std::uint8_t* p) noexcept
{
    return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | (std::uint32_t) p[3];
}

/** False when a RIFF or FORM file declares a chunk (other than the audio data) longer than the
    rest of the file: the format readers allocate such chunks by their declared length before
    reading them, so a hostile header could ask for gigabytes. Other files are left to the readers.
*/
bool hasPlausibleChunkSizes (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    const auto fileSize = in.getTotalLength();
    std::uint8_t header[12] = {};

    if (in.read (header, 12) != 12)
        return true;

    const auto isRiff = std::memcmp (header, "RIFF", 4) == 0 || std::memcmp (header, "RF64", 4) == 0;
    const auto isForm = std::memcmp (header, "FORM", 4) == 0;

    if (! isRiff && ! isForm)
        return true;

    for (juce::int64 position = 12; position + 8 <= fileSize;)
    {
        std::uint8_t chunk[8] = {};

        if (! in.setPosition (position) || in.read (chunk, 8) != 8)
            break;

        const auto length = (juce::int64) (isRiff ? readLittleEndian32 (chunk + 4) : readBigEndian32 (chunk + 4));
        const auto remaining = fileSize - position - 8;
        const auto isAudioData = std::memcmp (chunk, isRiff ? "data" : "SSND", 4) == 0;

        if (length > remaining)
            return isAudioData; // a cut-off recording still holds what it holds

        position += 8 + length + (length & 1);
    }

    return true;
}

/** Keeps the strongest distinct strengths of one window, strongest first; a strength equal to
    one already seen is dropped, so the lowest bin of equal peaks wins. Never allocates.
*/
struct PeakList
{
    void add (float strength, float frequency) noexcept
    {
        for (int i = 0; i < count; ++i)
            if (strengths[(size_t) i] == strength)
                return;

        if (count == numPeaks && ! (strength > strengths[numPeaks - 1]))
            return;

        auto slot = count < numPeaks ? count++ : numPeaks - 1;

        while (slot > 0 && strengths[(size_t) slot - 1] < strength)
        {
            strengths[(size_t) slot] = strengths[(size_t) slot - 1];
            frequencies[(size_t) slot] = frequencies[(size_t) slot - 1];
            --slot;
        }

        strengths[(size_t) slot] = strength;
        frequencies[(size_t) slot] = frequency;
    }

    std::array<float, numPeaks> strengths {};
    std::array<float, numPeaks> frequencies {};
    int count = 0;
};
} // namespace

//==================================================================================================
KWScaleRecognizer::KWScaleRecognizer()
{
    // Only WAV and AIFF: no other format reader is offered to dropped files.
    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::AiffAudioFormat(), false);

    for (int scale = 1; scale < numScales; ++scale)
    {
        for (int root = 0; root < 12; ++root)
        {
            int mask = 0;

            for (auto pitch : scaleTable[(size_t) scale].pitchMap)
                mask |= 1 << ((root + pitch) % 12);

            scaleMasks[mask].push_back ({ scale, root, 0.0f });
        }
    }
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
    stopRequested = false;
    results.clear();

    const auto runId = ++lastRunId;

    try
    {
        if (worker.joinable())
            worker.join();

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
        ranking = rank (computeChroma (filePath));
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
    if (succeeded)
        results.swap (ranking);

    if (runId == lastRunId)
    {
        progress.setValue (0.0f, decltype (progress)::notify);
        busy.setValue (false, decltype (busy)::notify);
    }

    if (succeeded)
        analysisFinished.emit();
    else
        analysisFailed.emit();
}

//==================================================================================================
KWScaleRecognizer::Profile KWScaleRecognizer::computeChroma (const juce::String& filePath)
{
    Profile profile {};

    if (! juce::File::isAbsolutePath (filePath))
        return profile;

    const juce::File file (filePath);

    if (! file.existsAsFile() || ! hasPlausibleChunkSizes (file))
        return profile;

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    if (reader == nullptr)
        return profile;

    const auto numChannels = reader->numChannels;
    const auto bitsPerSample = reader->bitsPerSample;
    const auto sampleRate = (float) reader->sampleRate;

    if (numChannels < 1 || numChannels > maxChannels
        || (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        || ! std::isfinite (sampleRate) || sampleRate <= 0.0f)
        return profile;

    // A header may claim more frames than the file can hold; each frame takes bytesPerFrame bytes.
    const auto bytesPerFrame = (juce::int64) (numChannels * bitsPerSample / 8);
    const auto length = std::min (reader->lengthInSamples, file.getSize() / bytesPerFrame);

    if (length <= 0)
        return profile;

    juce::dsp::FFT fft (fftOrder);

    std::vector<float> window ((size_t) fftSize, 1.0f);
    juce::dsp::WindowingFunction<float> (fftSize, juce::dsp::WindowingFunction<float>::blackmanHarris, true)
        .multiplyWithWindowingTable (window.data(), (size_t) fftSize);

    // Channel 0 only, from bufferStart on; chunkEnergy[c] is the sum of squares of chunk c.
    std::vector<float> audio ((size_t) bufferSize, 0.0f);
    std::vector<double> chunkEnergy ((size_t) chunksPerBuffer, 0.0);
    juce::int64 bufferStart = 0;
    auto bufferFilled = false;

    const auto fill = [&] (int from)
    {
        auto* dest = audio.data() + from;

        if (! reader->read (&dest, 1, bufferStart + from, bufferSize - from))
            std::fill (audio.begin() + from, audio.end(), 0.0f);

        for (auto chunk = from / hopSize; chunk < chunksPerBuffer; ++chunk)
        {
            double sum = 0.0;

            for (auto *s = audio.data() + chunk * hopSize, *end = s + hopSize; s != end; ++s)
                sum += (double) *s * (double) *s;

            chunkEnergy[(size_t) chunk] = sum;
        }
    };

    std::vector<float> spectrum ((size_t) (2 * fftSize), 0.0f);
    std::array<float, numPeakBins + 1> magnitude {};
    std::array<float, numPeakBins> slope {};
    const auto semitone = std::pow (2.0f, 1.0f / 12.0f);

    for (juce::int64 offset = 0; offset < length && ! stopRequested.load (std::memory_order_relaxed); offset += hopSize)
    {
        progress.setValue ((float) ((double) offset / (double) length), decltype (progress)::notify);

        if (! bufferFilled)
        {
            fill (0);
            bufferFilled = true;
        }
        else if (offset + fftSize > bufferStart + bufferSize)
        {
            const auto keep = (int) (bufferStart + bufferSize - offset);
            const auto shift = (int) (offset - bufferStart);
            std::copy (audio.begin() + shift, audio.end(), audio.begin());
            std::copy (chunkEnergy.begin() + shift / hopSize, chunkEnergy.end(), chunkEnergy.begin());
            bufferStart = offset;
            fill (keep);
        }

        const auto first = (int) (offset - bufferStart);
        double energy = 0.0;

        for (int chunk = first / hopSize, end = chunk + chunksPerWindow; chunk < end; ++chunk)
            energy += chunkEnergy[(size_t) chunk];

        if (std::sqrt (energy / (double) fftSize) < loudnessGate)
            continue;

        juce::FloatVectorOperations::multiply (spectrum.data(), audio.data() + first, window.data(), fftSize);
        fft.performRealOnlyForwardTransform (spectrum.data(), true);

        // The same as std::hypot of floats (which works in double precision too), but vectorised.
        for (size_t j = 0; j <= numPeakBins; ++j)
        {
            const auto re = (double) spectrum[2 * j];
            const auto im = (double) spectrum[2 * j + 1];
            magnitude[j] = (float) std::sqrt (re * re + im * im);
        }

        float mean = 0.0f;

        for (size_t k = 0; k < numPeakBins; ++k)
        {
            slope[k] = magnitude[k + 1] - magnitude[k];
            mean += magnitude[k + 1];
        }

        mean /= (float) numPeakBins;

        PeakList peaks;

        for (size_t k = 0; k + 1 < numPeakBins; ++k)
            if (slope[k] * slope[k + 1] < 0.0f && magnitude[k] > mean)
                peaks.add (magnitude[k], (float) (k + 1) * sampleRate / (float) fftSize);

        for (int i = 0; i < peaks.count; ++i)
        {
            const auto f = peaks.frequencies[(size_t) i];
            const auto note = KWPitch::frequencyToNote (f);

            if (note < 0 || note > 127)
                continue;

            const auto onNote = KWPitch::noteToFrequency (note);
            const auto neighbour = f > onNote ? onNote * semitone : onNote / semitone;
            profile[(size_t) (note % 12)] += std::abs (neighbour - f) / std::abs (neighbour - onNote);
        }
    }

    return profile;
}

//==================================================================================================
std::vector<KWScaleRecognizer::Result> KWScaleRecognizer::rank (const Profile& profile) const
{
    const auto strongest = *std::max_element (profile.begin(), profile.end());

    if (! (strongest >= 1.0f))
        return {};

    Profile normalised;

    for (size_t p = 0; p < 12; ++p)
        normalised[p] = profile[p] / strongest;

    // Distance to mask; a mask at a distance already taken is left out with all its pairs.
    std::map<float, int> byDistance;

    for (const auto& [mask, pairs] : scaleMasks)
    {
        Profile maskProfile;

        for (size_t p = 0; p < 12; ++p)
            maskProfile[p] = (mask & (1 << p)) != 0 ? 1.0f : 0.0f;

        auto weight = scaleSizeWeight (0);

        for (const auto& pair : pairs)
            weight = std::min (weight, scaleSizeWeight (pair.scale));

        byDistance.emplace (profileDistance (maskProfile, normalised) * weight, mask);
    }

    std::vector<Result> ranking;

    for (const auto& [distance, mask] : byDistance)
        for (const auto& pair : scaleMasks.at (mask))
            ranking.push_back ({ pair.scale, pair.root, distance });

    return ranking;
}

float KWScaleRecognizer::scaleSizeWeight (int scaleRow) noexcept
{
    if (scaleRow <= 0)
        return 1000.0f;
    if (scaleRow <= 2)
        return 1.0f;
    if (scaleRow <= 4)
        return 1.5f;
    if (scaleRow <= 8)
        return 2.0f;
    if (scaleRow <= 14)
        return 2.5f;
    return 3.0f;
}

float KWScaleRecognizer::profileDistance (const Profile& maskProfile, const Profile& profile) noexcept
{
    float sum = 0.0f;
    int notes = 0;

    for (size_t p = 0; p < 12; ++p)
    {
        sum += std::abs (profile[p] - maskProfile[p]);

        if (maskProfile[p] > 0.1f)
            ++notes;
    }

    if (notes == 0)
        return std::numeric_limits<float>::infinity();

    return sum / (float) (notes * notes);
}
