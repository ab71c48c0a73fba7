#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/sequencer/ChordCircleWithMotion.h"

#include <vector>

namespace
{
/** One frame of the sequencer cover's ring at the editor's full size (300 x 300): the band's
    rectangles painted into an ARGB image, as the window's repaint paints them on Linux. With cold:1 a 32 MB
    walk between frames stands in for what the rest of the machine does to the caches in the
    66 ms between two frames.
*/
void ChordRingFrame (benchmark::State& state)
{
    const bool cold = state.range (0) != 0;
    ChordCircleWithMotion circle;
    circle.setSize (300, 300);
    juce::Image target (juce::Image::ARGB, 300, 300, true);

    {
        juce::Graphics g (target);
        circle.paintEntireComponent (g, false);
    }

    std::vector<unsigned char> other (cold ? (size_t) 32 << 20 : 0);
    unsigned sum = 0;

    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            for (size_t i = 0; i < other.size(); i += 64)
                sum += ++other[i];
            state.ResumeTiming();
        }

        juce::Graphics g (target);
        g.reduceClipRegion (circle.getFrameRegion());
        circle.paintEntireComponent (g, false);
    }

    benchmark::DoNotOptimize (sum);
}
} // namespace

BENCHMARK (ChordRingFrame)->ArgName ("cold")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
