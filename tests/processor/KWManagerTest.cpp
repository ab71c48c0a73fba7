/*
 * Checks that resetAll puts the dice back to their defaults, clears the selection and empties the
 * sequencer's chords, and that one undo brings the values back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "helpers/PatternChords.h"
#include "processor/KWProcessor.h"

namespace KWManagerTests
{
using KWWriteFlags::notifyOnly;

class ManagerReset : public ::testing::Test
{
public:
    void SetUp() override
    {
        PatternChords::seedAndFill (manager.sequencer);
    }

    std::unique_ptr<KWProcessor> processor = std::make_unique<KWProcessor>();
    // These references reach into the processor, which must therefore be declared, and so built,
    // before them.
    KWManager& manager = processor->manager;
    KWDiceModel& dice = manager.dice;
    KWChordConfigurationAdapter& adapter = dice.adapter;
};

TEST_F (ManagerReset, ClearsTheSelectionAndResetsTheDiceInOneUndoStep)
{
    dice.chord.setValue (12, notifyOnly);
    dice.velocityRange.setValue (juce::Range<int> (30, 40), notifyOnly);
    adapter.selectUserStep (0);

    manager.resetAll();

    EXPECT_EQ (adapter.getSelectionKind(), 0);
    EXPECT_EQ (dice.chord.getValue(), 38);
    EXPECT_EQ (adapter.chord.getValue(), 38);
    EXPECT_EQ (dice.velocityRange.getValue(), juce::Range<int> (20, 100));
    EXPECT_TRUE (manager.sequencer.humanChords.getValue().empty());

    manager.undoManager.undo();

    EXPECT_EQ (dice.chord.getValue(), 12);
    EXPECT_EQ (adapter.chord.getValue(), 12);
    EXPECT_EQ (dice.velocityRange.getValue(), juce::Range<int> (30, 40));
    EXPECT_EQ (manager.sequencer.humanChords.getValue().size(), 3u);
    // The undo restores the values but not the selection: step 0, selected before the reset, stays
    // unselected.
    EXPECT_EQ (adapter.getSelectionKind(), 0);
}

} // namespace KWManagerTests
