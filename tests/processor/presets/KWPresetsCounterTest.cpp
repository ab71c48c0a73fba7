#include <gtest/gtest.h>

#include "core/KWFileLock.h"
#include "helpers/ScopedTempHome.h"
#include "processor/presets/KWPresetsCounter.h"
#include "processor/presets/KWPresetsFile.h"
#include "processor/presets/KWPresetsJournals.h"
#include "processor/presets/KWPresetsXml.h"

namespace KWPresetsCounterTests
{
/** The first number the counter gives next, and what its file says then; -1 when it gives none. */
juce::int64 nextNumber (const juce::File& presetsFile)
{
    juce::int64 first = -1;
    const auto taken = KWPresetsJournals::counterFor (presetsFile).take (3, [&] (juce::int64 given)
                                                                         {
        first = given;
        return KWAtomicFile::Result::success(); });
    return taken ? first : -1;
}

// A counter file or a merged record holding a number out of range (the largest int64, one above
// the largest change number, more digits than fit) is damage: the next number comes from what
// else is in use, and no sum wraps.
TEST (PresetsCounter, ANumberOutOfRangeInTheCounterOrTheRecordIsDamage)
{
    struct Case
    {
        const char* counter;
        const char* record;
        juce::int64 next;
    };
    const Case cases[] = {
        { "41\n", nullptr, 42 },
        { "9223372036854775807\n", nullptr, 1 },
        { "4611686018427387905\n", "12", 13 },
        { "99999999999999999999999\n", "12", 13 },
        { "5\n", "9223372036854775807", 6 },
        { "5\n", "4611686018427387900", 4611686018427387901 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.counter).trim() + " / " + (c.record == nullptr ? "none" : c.record));
        ScopedTempHome home;
        const auto presets = KWPresetsFile::getDefaultFile();
        ASSERT_TRUE (presets.getParentDirectory().createDirectory());
        ASSERT_TRUE (presets.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Presets" + juce::String (c.record == nullptr ? "" : " merged=\"" + juce::String (c.record) + "\"") + "/>\r\n"));
        ASSERT_TRUE (KWPresetsCounter::fileFor (presets).replaceWithText (c.counter));

        EXPECT_EQ (nextNumber (presets), c.next);
        EXPECT_EQ (KWPresetsCounter::fileFor (presets).loadFileAsString().trim(), juce::String (c.next + 2));
    }
}

// Numbers in use up to the largest there may be: the counter gives none beyond it, leaves its
// file as it was and says why.
TEST (PresetsCounter, NoNumberIsGivenBeyondTheLargest)
{
    ScopedTempHome home;
    const auto presets = KWPresetsFile::getDefaultFile();
    ASSERT_TRUE (presets.getParentDirectory().createDirectory());
    ASSERT_TRUE (presets.replaceWithText ("<Presets merged=\"" + juce::String (KWPresetsXml::maxNumber - 1) + "\"/>"));
    ASSERT_TRUE (KWPresetsCounter::fileFor (presets).replaceWithText ("1\n"));

    bool called = false;
    const auto taken = KWPresetsJournals::counterFor (presets).take (2, [&] (juce::int64)
                                                                     {
        called = true;
        return KWAtomicFile::Result::success(); });

    EXPECT_FALSE (taken);
    EXPECT_FALSE (called);
    EXPECT_TRUE (taken.error.contains ("no numbers left")) << taken.error;
    EXPECT_EQ (KWPresetsCounter::fileFor (presets).loadFileAsString().trim(), juce::String ("1"));
    EXPECT_EQ (nextNumber (presets), -1);

    // One number is still there to give.
    juce::int64 last = -1;
    EXPECT_TRUE (KWPresetsJournals::counterFor (presets).take (1, [&] (juce::int64 given)
                                                               {
        last = given;
        return KWAtomicFile::Result::success(); }));
    EXPECT_EQ (last, KWPresetsXml::maxNumber);
}

// The counter knows nothing of what else numbers: it is told its floor, asks it while its lock
// is held (no number can be taken meanwhile), and gives numbers above it and above its file.
TEST (PresetsCounter, NumbersAreAboveTheFloorItIsToldUnderItsLock)
{
    ScopedTempHome home;
    const auto presets = KWPresetsFile::getDefaultFile();
    ASSERT_TRUE (presets.getParentDirectory().createDirectory());

    struct Case
    {
        const char* counter;
        juce::int64 floor;
        juce::int64 first;
    };
    const Case cases[] = { { "5\n", 100, 101 }, { "500\n", 100, 501 }, { "garbage", 7, 8 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.counter);
        ASSERT_TRUE (KWPresetsCounter::fileFor (presets).replaceWithText (c.counter));
        bool lockedWhileAsked = false;
        const KWPresetsCounter counter (presets, [&]
                                        {
            lockedWhileAsked = KWFileLock (KWPresetsCounter::fileFor (presets), 0, "presets counter").getStatus() == KWFileLock::Status::busy;
            return c.floor; });

        juce::int64 first = -1;
        ASSERT_TRUE (counter.take (2, [&] (juce::int64 given)
                                   {
            first = given;
            return KWAtomicFile::Result::success(); }));
        EXPECT_EQ (first, c.first);
        EXPECT_TRUE (lockedWhileAsked);
        EXPECT_EQ (KWPresetsCounter::fileFor (presets).loadFileAsString().trim(), juce::String (c.first + 1));
    }
}
} // namespace KWPresetsCounterTests
