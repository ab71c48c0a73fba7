#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include <juce_core/juce_core.h>

/** A rhythm: the chord slots of a sequence as (first step, length in steps) pairs, ordered by first
    step then length. Length 0 lasts up to the next slot's first step, or to the end of the
    sequence for the last slot. A plain value; the factory rhythms and the user's share it.
*/
struct KWRhythmicPreset
{
    using Step = std::pair<std::uint8_t, std::uint8_t>;

    juce::String name;
    /** The sequence length the rhythm was written for; generation scales it to other lengths. */
    std::uint8_t stepsCount = 0;
    std::set<Step> steps;
};
