/*
 * Pins the built-in tables of note sets, rhythms and MIDI actions by their contents and positions,
 * so that a moved, renamed or renumbered entry is noticed. Some entries are compared in full,
 * while loops check the rules that hold across a table.
 */
#include <gtest/gtest.h>

#include "core/KWFactoryTables.h"

namespace KWFactoryTablesTests
{
TEST (FactoryTables, NotePresetsHoldTheEighteenDegreeSets)
{
    ASSERT_EQ (factoryNotePresets.size(), 18u);
    EXPECT_EQ (factoryNotePresets[3], (std::vector<std::uint8_t> { 0, 3, 4 }));
    EXPECT_EQ (factoryNotePresets[17], (std::vector<std::uint8_t> { 2, 3, 4, 5 }));

    for (size_t i = 0; i < factoryNotePresets.size(); ++i)
    {
        // Each set must hold at least one degree, since its front and back are read. The sets are
        // sorted, so the front tells whether degree 0 is present, and the back, as the largest,
        // bounds the whole set by 6.
        const auto& degrees = factoryNotePresets[i];
        const bool withoutTonic = degrees.front() != 0;
        EXPECT_EQ (withoutTonic, i == 9 || i == 16 || i == 17) << "entry " << i;
        EXPECT_TRUE (std::is_sorted (degrees.begin(), degrees.end()));
        EXPECT_LE (degrees.back(), 6);
    }
}

TEST (FactoryTables, RhythmicPresetsHaveTheirNamesLengthsAndOnsets)
{
    struct Case
    {
        int index;
        const char* name;
        int stepsCount;
        std::vector<int> onsets;
    };

    const Case cases[] = {
        { 0, "RANDOM", 0, {} },
        { 2, "STRAIGHT 3", 4, { 0, 1, 2 } },
        { 4, "STRAIGHT 16", 16, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } },
        { 8, "POP #2", 32, { 0, 4, 14, 20, 30 } },
        { 15, "COMPLEX", 32, { 0, 1, 4, 7, 10, 16, 17, 20, 23 } },
        { 17, "CRIMSON #2", 32, { 0, 3, 6, 16, 19, 22 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& rhythm = factoryRhythmicPresets[(size_t) c.index];
        EXPECT_EQ (rhythm.name, c.name);
        EXPECT_EQ (rhythm.stepsCount, c.stepsCount);

        std::vector<int> onsets;

        // A step is a pair of its position and a length, and in these rhythms each length is 0.
        // The step count is separate from the onsets: STRAIGHT 3 has 4 steps with onsets at 0, 1
        // and 2, so its last step is silent.
        for (auto [first, length] : rhythm.steps)
        {
            EXPECT_EQ (length, 0);
            onsets.push_back (first);
        }

        EXPECT_EQ (onsets, c.onsets);
    }

    const char* names[] = { "RANDOM", "STRAIGHT 2", "STRAIGHT 3", "STRAIGHT 4", "STRAIGHT 16", "ELECTRONICA #1", "ELECTRONICA #2", "POP #1", "POP #2", "INDIE", "FUTURE #1", "FUTURE #2", "EDM #1", "EDM #2", "EDM #3", "COMPLEX", "CRIMSON #1", "CRIMSON #2" };

    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ (factoryRhythmicPresets[i].name, names[i]);
}

TEST (FactoryTables, MidiActionsKeepTheirCodesAndNames)
{
    const char* first[] = { "Global Dice", "Infinity On/Off", "Infinity Steps", "Sequencer Steps", "Quantization", "Octave Transpose", "Inversions Dice", "Velocity Dice", "Timing Dice", "Sequencer Dice" };

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (midiActionTable[(size_t) i].id, i);
        EXPECT_EQ (midiActionTable[(size_t) i].name, first[i]);
    }

    // Position and code differ from here on. Presets take positions 10 to 25 with codes 101 to
    // 116, and pads take 26 to 41 with codes 121 to 136; for k = 15 the pad is at position 41 with
    // code 136.
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_EQ (midiActionTable[(size_t) (10 + k)].id, 101 + k);
        EXPECT_EQ (midiActionTable[(size_t) (10 + k)].name, "Load Preset " + juce::String (k + 1));
        EXPECT_EQ (midiActionTable[(size_t) (26 + k)].id, 121 + k);
        EXPECT_EQ (midiActionTable[(size_t) (26 + k)].name, "Trigger Pad #" + juce::String (k + 1));
    }

    // Written out in full, the names at both ends check the numbering without relying on the
    // joined strings above.
    EXPECT_EQ (midiActionTable[10].name, "Load Preset 1");
    EXPECT_EQ (midiActionTable[41].name, "Trigger Pad #16");
    EXPECT_EQ (midiActionTable[41].id, 136);
}

} // namespace KWFactoryTablesTests
