/*
 * Draws from the per-thread generator that getThreadRandom returns: threads must not share one, a
 * seed must fix the sequence, and picking from a bitset must return the index of a set bit. Tests
 * run on one thread share its generator, so those that need repeatable draws seed it first.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "core/KWRandom.h"

namespace KWRandomTests
{
std::vector<int> drawOnNewThread()
{
    std::vector<int> draws;
    std::thread ([&draws]
                 {
                     // Fetched inside the thread, so it is the new thread's generator and not the
                     // caller's.
                     auto& random = getThreadRandom();
                     for (int i = 0; i < 16; ++i)
                         draws.push_back (random.nextInt (1 << 30)); })
        .join();
    return draws;
}

TEST (KWRandom, SameThreadGetsTheSameGenerator)
{
    EXPECT_EQ (&getThreadRandom(), &getThreadRandom());

    const juce::Random* other = nullptr;
    std::thread ([&other]
                 { other = &getThreadRandom(); })
        .join();
    EXPECT_NE (other, &getThreadRandom());
}

TEST (KWRandom, ThreadsStartingTogetherDrawDifferentSequences)
{
    // The second thread normally starts in the same millisecond, often with the same identity.
    EXPECT_NE (drawOnNewThread(), drawOnNewThread());
}

TEST (KWRandom, ExplicitSeedGivesReproducibleDraws)
{
    auto& random = getThreadRandom();

    random.setSeed (1234);
    std::vector<int> first;
    for (int i = 0; i < 8; ++i)
        first.push_back (random.nextInt (1000));

    random.setSeed (1234);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (random.nextInt (1000), first[(size_t) i]);
}

TEST (KWRandom, DrawWithMaximumOneIsZero)
{
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (getThreadRandom().nextInt (1), 0);
}

TEST (KWRandom, PickRandomFromSetReturnsOnlyMembers)
{
    getThreadRandom().setSeed (42);

    // An empty set also gives 0, so the result alone does not tell it from a set holding key 0.
    EXPECT_EQ (pickRandomFromSet (std::bitset<12>()), 0);

    // A bitset string starts with the highest bit: the 1 at position 3 of 12 is bit 11 - 3 = 8.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (pickRandomFromSet (std::bitset<12> ("000100000000")), 8);

    const std::bitset<12> set ("100000100001"); // keys 0, 5, 11
    std::set<int> seen;
    for (int i = 0; i < 200; ++i)
    {
        const auto key = pickRandomFromSet (set);
        ASSERT_TRUE (set.test ((size_t) key)) << key;
        seen.insert (key);
    }
    EXPECT_EQ (seen, (std::set<int> { 0, 5, 11 }));
}

} // namespace KWRandomTests
