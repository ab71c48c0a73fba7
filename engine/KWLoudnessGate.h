#pragma once

#include "engine/KWAudioFile.h"

#include <atomic>
#include <cstdint>
#include <vector>

/** The first pass over a file: the root mean square of channel 0 in every analysis window, the
    loudest of them, and which windows are loud enough to analyse.

    A window is analysed when its RMS reaches a tenth of the loudest window's, so the level of a
    recording does not decide which of its windows count; a file whose loudest window stays below
    -80 dBFS is digital near-silence and has no sound to analyse. The energies are summed in double
    precision, each chunk of 128 samples in sample order and each window from its first chunk to
    its last, so the figures do not depend on how the pass is laid out.
*/
class KWLoudnessGate
{
public:
    /** Share of the loudest window's RMS that a window must reach to be analysed. */
    static constexpr double relativeGate = 0.1;

    /** Below this RMS (-80 dBFS) the loudest window is digital near-silence: a few
        least-significant steps of 16-bit audio, or dither, with no music to find.
    */
    static constexpr double nearSilence = 1.0e-4;

    /** Reads the file's channel 0 through its opening reader. False when `stop` ended the pass,
        with nothing measured. The thread that opened the file.
    */
    bool measure (const KWAudioFile& file, const std::atomic<bool>& stop);

    /** RMS of the loudest window; 0 before a measurement. */
    double getLoudest() const noexcept { return loudest; }

    /** True when the loudest window is above near-silence. */
    bool hasSound() const noexcept { return loudest >= nearSilence; }

    /** RMS of every window, in window order. */
    const std::vector<double>& getWindowRms() const noexcept { return windowRms; }

    /** Per window: 1 when it is analysed, else 0; empty without sound. */
    const std::vector<std::uint8_t>& getAnalysed() const noexcept { return analysed; }

private:
    double loudest = 0.0;
    std::vector<double> windowRms;
    std::vector<std::uint8_t> analysed;
};
