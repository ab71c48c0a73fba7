/*
 * Checks what a cache gives back after the presets file has been damaged. keep stores lists with a
 * change number, recover merges them with whatever was salvaged and returns the number, and forget
 * empties the cache again. When nothing is kept, recover answers false and leaves both outputs
 * alone.
 */
#include <gtest/gtest.h>

#include "processor/presets/KWPresetsCache.h"

namespace KWPresetsCacheTests
{
std::shared_ptr<juce::XmlElement> body (int bpm)
{
    auto element = std::make_shared<juce::XmlElement> ("SessionPreset");
    element->setAttribute ("bpm", bpm);
    return element;
}

juce::StringArray names (const KWPresetsContents& c)
{
    juce::StringArray result;
    for (const auto& p : c.sessions)
        result.add (p.name);
    for (const auto& r : c.rhythms)
        result.add ("rhythm " + r.name);
    return result;
}

TEST (PresetsCache, RecoversNothingWhenNothingIsKept)
{
    KWPresetsCache cache;
    KWPresetsContents recovered;
    recovered.sessions.push_back ({ "untouched", body (1) });
    // Any value that recover would not produce itself, so that a write to it on failure shows.
    juce::int64 record = 7;

    EXPECT_FALSE (cache.recover ({}, recovered, record));
    EXPECT_EQ (names (recovered), juce::StringArray ("untouched"));
    EXPECT_EQ (record, 7);

    cache.keep ("x", 1, {}, 3);
    cache.forget();
    EXPECT_FALSE (cache.recover ({}, recovered, record));
}

// The lists kept, then what the damaged copy holds that they lack: a preset of the same name and
// body is one, another body under the same name is another; rhythms are compared by content.
TEST (PresetsCache, RecoversTheListsKeptWithWhatTheDamagedCopyAddsToThem)
{
    KWPresetsContents kept;
    kept.sessions = { { "a", body (1) }, { "b", body (2) }, { "a", body (3) } };
    kept.rhythms = { { "beat", 16, { { 0, 4 } } } };

    KWPresetsContents salvaged;
    // Presets are matched one for one, not merely looked up. The kept lists hold a single "a" with
    // body 3, so the first such copy here is matched and the second counts as an addition, which
    // is why the result ends its sessions with another "a".
    salvaged.sessions = { { "a", body (1) }, { "b", body (9) }, { "new", body (4) }, { "a", body (3) }, { "a", body (3) } };
    salvaged.rhythms = { { "beat", 16, { { 0, 4 } } }, { "beat", 8, { { 0, 4 } } } };

    KWPresetsCache cache;
    cache.keep ("bytes", 5, kept, 42);

    KWPresetsContents recovered;
    juce::int64 record = 0;
    ASSERT_TRUE (cache.recover (salvaged, recovered, record));
    EXPECT_EQ (names (recovered), juce::StringArray ({ "a", "b", "a", "b", "new", "a", "rhythm beat", "rhythm beat" }));
    // Index 3 is the first addition after the three kept sessions: the "b" with body 9, not the
    // kept one with 2.
    EXPECT_EQ (recovered.sessions[3].data->getIntAttribute ("bpm"), 9);
    EXPECT_EQ (recovered.rhythms[1].stepsCount, 8);
    EXPECT_EQ (record, 42);
}
} // namespace KWPresetsCacheTests
