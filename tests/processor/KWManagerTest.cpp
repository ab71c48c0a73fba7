#include <gtest/gtest.h>

#include <memory>

#include "core/KWRandom.h"
#include "processor/KWProcessor.h"

namespace
{
constexpr int notify = KWValue<int>::notify;

KWChord patternChord (int firstStep, int note)
{
    KWChord chord;
    chord.firstStep = (std::uint8_t) firstStep;
    chord.steps = 4;
    chord.note = (std::uint8_t) note;
    chord.absolute = 0;
    chord.root = 9;
    chord.velocities = { { 50, 51, 52, 53, 54 } };
    chord.velocitiesLock = 1;
    return chord;
}

class ManagerReset : public ::testing::Test
{
public:
    void SetUp() override
    {
        getThreadRandom().setSeed (4321);
        manager.sequencer.zadurOzazid.setValue (KWChordList64 { patternChord (0, 60), patternChord (4, 62) }, notify);
        manager.sequencer.humanChords.setValue (KWChordList64 { patternChord (8, 64), patternChord (12, 65), patternChord (16, 67) }, notify);
    }

    std::unique_ptr<KWProcessor> processor = std::make_unique<KWProcessor>();
    KWManager& manager = processor->manager;
    KWDiceModel& dice = manager.dice;
    KWChordConfigurationAdapter& adapter = dice.adapter;
};
} // namespace

TEST_F (ManagerReset, ClearsTheSelectionAndResetsTheDiceInOneUndoStep)
{
    dice.chord.setValue (12, notify);
    dice.velocityRange.setValue (juce::Range<int> (30, 40), notify);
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
    EXPECT_EQ (adapter.getSelectionKind(), 0);
}
