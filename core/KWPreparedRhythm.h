#pragma once

#include <cstdint>
#include <utility>

#include <boost/container/static_vector.hpp>

/** A rhythm in a fixed-capacity form that the audio thread can copy without allocating: the
    sequence length it was written for and its (first step, length) slots in ascending order,
    only those that start within a sequence of 64 steps.
*/
struct KWPreparedRhythm
{
    static constexpr int maxSlots = 64;
    using Step = std::pair<std::uint8_t, std::uint8_t>;

    std::uint8_t stepsCount = 0;
    boost::container::static_vector<Step, maxSlots> steps;
};
