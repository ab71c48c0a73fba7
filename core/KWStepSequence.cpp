#include "core/KWStepSequence.h"

#include <algorithm>

#include <juce_core/juce_core.h>

namespace KWPattern
{
void shiftChordSteps (KWChordList64& list, int steps, int delta) noexcept
{
    // Steps below 1 would divide by zero; more than 64 would rotate chords off the step table.
    if (steps < 1)
        return;

    steps = juce::jmin (steps, KWStepSequence::numSteps);

    for (auto& chord : list)
    {
        const auto shifted = ((steps + (int) chord.firstStep + delta) % steps + steps) % steps;
        chord.firstStep = (std::uint8_t) shifted;
    }
}

void assignChordList (KWStepSequence& sequence, const KWChordList64& list) noexcept
{
    sequence.chords = list;
    sequence.stepTable.fill (KWStepSequence::noChord);

    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const auto& chord = list[i];
        const auto end = juce::jmin ((int) chord.firstStep + (int) chord.steps, KWStepSequence::numSteps);

        // Most runs are one step long: a plain store, where a fill of one byte would cost a call.
        if (end == (int) chord.firstStep + 1)
            sequence.stepTable[(std::size_t) chord.firstStep] = (std::uint8_t) i;
        else if (end > (int) chord.firstStep)
            std::fill (sequence.stepTable.begin() + chord.firstStep, sequence.stepTable.begin() + end, (std::uint8_t) i);
    }
}
} // namespace KWPattern
