#include "core/KWRandom.h"

#include <atomic>
#include <functional>
#include <thread>

namespace
{
juce::int64 makeThreadSeed() noexcept
{
    // A thread's identity can be reused by the next thread, so a process-wide count of created
    // generators is mixed in as well; both are spread over every bit of the seed.
    static std::atomic<juce::uint64> generatorsCreated { 0 };

    auto mix = (juce::uint64) std::hash<std::thread::id>() (std::this_thread::get_id());
    mix += 0x9e3779b97f4a7c15ULL * ++generatorsCreated;
    mix ^= mix >> 33;
    mix *= 0xff51afd7ed558ccdULL;
    mix ^= mix >> 33;

    return juce::Time::currentTimeMillis() ^ (juce::int64) mix;
}
} // namespace

juce::Random& getThreadRandom() noexcept
{
    thread_local juce::Random random (makeThreadSeed());
    return random;
}

int pickRandomFromSet (const std::bitset<12>& set) noexcept
{
    int members[12] {};
    int count = 0;

    for (int key = 0; key < 12; ++key)
        if (set.test ((std::size_t) key))
            members[count++] = key;

    if (count == 0)
        return 0;

    return members[getThreadRandom().nextInt (count)];
}
