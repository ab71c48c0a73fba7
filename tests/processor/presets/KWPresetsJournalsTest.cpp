#include <gtest/gtest.h>

#include "helpers/JournalEntries.h"
#include "processor/presets/KWPresetsChanges.h"
#include "processor/presets/KWPresetsJournals.h"

namespace KWPresetsJournalsTests
{
using Operation = KWPresetsJournal::Entry::Operation;

using JournalEntries::nameOf;
using JournalEntries::session;

KWPresetsJournal::Entry numbered (const juce::String& name, juce::int64 number)
{
    auto entry = KWPresetsChanges::entry (Operation::add, session (name, 1));
    entry.number = number;
    return entry;
}

juce::StringArray namesOf (const std::vector<KWPresetsJournal::Entry>& entries)
{
    juce::StringArray names;
    for (const auto& e : entries)
        names.add (nameOf (e));
    return names;
}

// What a merge would apply, in order: the numbered entries above the record by number, then a
// held journal's late ones (numbered above its mark, then waiting), then those waiting for a
// number, journal by journal; nothing of a journal that cannot be read, nothing at or below the
// record.
TEST (PresetsJournals, WhatAMergeWouldApplyComesInTheOrderItWouldApplyIt)
{
    const std::vector<KWPresetsJournals::Claimed> journals {
        { juce::File ("/x/presets.xml.1.journal"), { numbered ("old", 3), numbered ("n7", 7), numbered ("w1", 0), numbered ("n5", 5) }, false, false, {}, false },
        { juce::File ("/x/presets.xml.2.above6.held"), { numbered ("h-w", 0), numbered ("h9", 9), numbered ("h4", 4), numbered ("h8", 8) }, false, false, {}, false },
        { juce::File ("/x/presets.xml.3.claimed"), { numbered ("w2", 0), numbered ("n6", 6) }, false, false, {}, false },
        { juce::File ("/x/presets.xml.4.journal"), { numbered ("unread", 10) }, true, false, {}, false },
    };

    EXPECT_EQ (namesOf (KWPresetsJournals::pending (journals, 4)), juce::StringArray ({ "n5", "n6", "n7", "h8", "h9", "h-w", "w1", "w2" }));
}

TEST (PresetsJournals, TwoChangesThatShareANumberAreBothMergedAndACopyOfOneOnce)
{
    auto a = KWPresetsChanges::entry (Operation::add, session ("a", 1));
    auto b = KWPresetsChanges::entry (Operation::add, session ("b", 2));
    a.number = b.number = 5;
    const std::vector<KWPresetsJournals::Claimed> journals {
        { juce::File ("/x/presets.xml.1.claimed"), { a }, false, false, {}, false },
        { juce::File ("/x/presets.xml.2.claimed"), { b, a }, false, false, {}, false },
    };

    const auto merged = KWPresetsJournals::inOrder (journals, 4);
    ASSERT_EQ (merged.size(), 2u);
    EXPECT_EQ (nameOf (merged[0]), "a");
    EXPECT_EQ (nameOf (merged[1]), "b");
}

// A journal planted with thousands of entries of one number, each change there twice, between
// changes of other numbers: each is merged once, in the order the journals hold them, and the
// numbers around them keep their place.
TEST (PresetsJournals, ManyChangesOfOneNumberAreEachMergedOnce)
{
    constexpr int count = 3000;
    auto before = KWPresetsChanges::entry (Operation::add, session ("before", 1));
    before.number = 4;
    auto after = KWPresetsChanges::entry (Operation::add, session ("after", 1));
    after.number = 9;

    std::vector<KWPresetsJournal::Entry> planted { after };
    for (int i = 0; i < count; ++i)
    {
        planted.push_back (KWPresetsChanges::entry (Operation::add, session ("planted " + juce::String (i), 2)));
        planted.back().number = 7;
    }
    const std::vector<KWPresetsJournals::Claimed> journals {
        { juce::File ("/x/presets.xml.1.claimed"), planted, false, false, {}, false },
        { juce::File ("/x/presets.xml.2.claimed"), planted, false, false, {}, false },
        { juce::File ("/x/presets.xml.3.claimed"), { before }, false, false, {}, false },
    };

    const auto merged = KWPresetsJournals::inOrder (journals, 3);
    ASSERT_EQ (merged.size(), (size_t) count + 2);
    EXPECT_EQ (nameOf (merged.front()), "before");
    EXPECT_EQ (nameOf (merged.back()), "after");

    for (int i = 0; i < count; ++i)
        ASSERT_EQ (nameOf (merged[(size_t) i + 1]), "planted " + juce::String (i));
}

} // namespace KWPresetsJournalsTests
