#pragma once

#include <bitset>

#include <juce_core/juce_core.h>

/** The calling thread's own generator, created at the thread's first call and destroyed when the
    thread ends; no generator is shared between threads and no draw takes a lock.

    It is seeded with the current time mixed with the thread's identity and a count of created
    generators, so threads that start in the same millisecond still draw different sequences. Code that needs reproducible draws seeds
    it explicitly: getThreadRandom().setSeed (n).

    Any thread; after the thread's first call, one thread-local access.
*/
juce::Random& getThreadRandom() noexcept;

/** One member of a set of 12 keys, drawn on the calling thread's generator; 0 for the empty set,
    without drawing. Any thread; never allocates.
*/
int pickRandomFromSet (const std::bitset<12>& set) noexcept;
