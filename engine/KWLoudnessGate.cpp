#include "engine/KWLoudnessGate.h"

#include "engine/KWSpectralWindows.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int gateHopSize = KWSpectralWindows::hopSize;
constexpr int chunksPerWindow = KWSpectralWindows::fftSize / gateHopSize;

// Sums worked on side by side.
constexpr int sumLanes = 8;

// Samples read at once.
constexpr int scanBlockSize = 512 * gateHopSize;
} // namespace

bool KWLoudnessGate::measure (const KWAudioFile& file, const std::atomic<bool>& stop)
{
    const auto length = file.getLength();
    const auto numWindows = KWSpectralWindows::numWindowsOf (length);
    auto& reader = file.getReader();

    // The energy of every 128-sample chunk, then of every window. Room for the chunks of every
    // window of the last group of sumLanes windows.
    std::vector<double> chunkEnergy ((size_t) (numWindows + chunksPerWindow + sumLanes), 0.0);
    std::vector<float> block ((size_t) scanBlockSize);

    for (juce::int64 start = 0; start < length; start += scanBlockSize)
    {
        if (stop.load (std::memory_order_relaxed))
            return false;

        file.readChannel0 (reader, start, block.data(), scanBlockSize);

        // Several chunks at once, each summed in its own order: the sums are those of one
        // chunk after the other, without waiting for each addition before the next.
        for (int c = 0; c < scanBlockSize / gateHopSize && start + c * gateHopSize < length; c += sumLanes)
        {
            std::array<double, sumLanes> sums {};
            const auto* s = block.data() + c * gateHopSize;

            // Unrolled, so that the sums stay in registers rather than in memory.
            for (int i = 0; i < gateHopSize; ++i)
#pragma GCC unroll 8
                for (int lane = 0; lane < sumLanes; ++lane)
                    sums[(size_t) lane] += (double) s[lane * gateHopSize + i] * (double) s[lane * gateHopSize + i];

            for (int lane = 0; lane < sumLanes && start + (c + lane) * gateHopSize < length; ++lane)
                chunkEnergy[(size_t) (start / gateHopSize + c + lane)] = sums[(size_t) lane];
        }
    }

    windowRms.assign ((size_t) numWindows, 0.0);
    analysed.clear();
    loudest = 0.0;

    // As above, several windows at once, each summed from its first chunk to its last.
    for (size_t w = 0; w < windowRms.size(); w += sumLanes)
    {
        std::array<double, sumLanes> energies {};

        for (size_t c = 0; c < chunksPerWindow; ++c)
#pragma GCC unroll 8
            for (size_t lane = 0; lane < sumLanes; ++lane)
                energies[lane] += chunkEnergy[w + lane + c];

        for (size_t lane = 0; lane < sumLanes && w + lane < windowRms.size(); ++lane)
        {
            windowRms[w + lane] = std::sqrt (energies[lane] / (double) KWSpectralWindows::fftSize);
            loudest = std::max (loudest, windowRms[w + lane]);
        }
    }

    if (! hasSound())
        return true;

    analysed.resize (windowRms.size());

    for (size_t w = 0; w < windowRms.size(); ++w)
        analysed[w] = windowRms[w] >= relativeGate * loudest ? 1 : 0;

    return true;
}
