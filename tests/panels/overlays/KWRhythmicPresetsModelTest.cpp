/*
 * Drives the list model behind the user's saved rhythms directly, with a real processor and
 * manager but no panel on screen. The fixture saves three rhythms, and the tests then call the
 * model's list-box methods or fire a row component's delete notification and read the outcome from
 * the manager's values. Factory and user rhythms share one index: user row n is index 18 + n, so
 * "r0" to "r2" are 18 to 20. Most expected numbers follow from that sum.
 */
#include <gtest/gtest.h>

#include <memory>

#include "helpers/ScopedTempHome.h"
#include "helpers/TestMouse.h"
#include "panels/overlays/KWRhythmicPresetsModel.h"
#include "processor/KWManager.h"
#include "processor/KWProcessor.h"

namespace KWRhythmicPresetsModelTests
{
using KWWriteFlags::notifyOnly;

// The casts narrow to eight bits, so both arguments must lie in 0 to 255. The other fields keep
// the defaults of KWChord.
KWChord patternChord (int firstStep, int steps)
{
    KWChord chord;
    chord.firstStep = (std::uint8_t) firstStep;
    chord.steps = (std::uint8_t) steps;
    return chord;
}

class RhythmicPresetsModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two chords back to back, on steps 0 to 3 and 4 to 7, are in place before the presets are
        // saved.
        manager.sequencer.humanChords.setValue ({ patternChord (0, 4), patternChord (4, 4) }, notifyOnly);

        for (auto* name : { "r0", "r1", "r2" })
            presets.saveRhythmicPreset (name);

        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on fewer
        // than three rows.
        ASSERT_EQ (model.getNumRows(), 3);
    }

    juce::StringArray names() const
    {
        juce::StringArray result;

        for (const auto& r : presets.rhythmicPresets.getValue())
            result.add (r.name);

        return result;
    }

    // Passing nullptr asks the model for a new row component, which this helper then owns. The
    // component outlives the notification and is destroyed on return. The ASSERT leaves just this
    // helper, not the calling test.
    void deleteRow (int row)
    {
        std::unique_ptr<juce::Component> c (model.refreshComponentForRow (row, false, nullptr));
        ASSERT_NE (c, nullptr);
        dynamic_cast<KWSessionItem&> (*c).notifyDeleteClicked();
    }

    // Declaration order matters here: the temporary home exists before the processor is built and
    // is removed after it. The references and the model come after the processor because they
    // refer into it.
    ScopedTempHome home;
    std::unique_ptr<KWProcessor> processor = std::make_unique<KWProcessor>();
    KWManager& manager = processor->manager;
    KWPresetsManager& presets = manager.presetsManager;
    KWRhythmicPresetsModel model { manager };
    KWValue<int, DummyUndoManager>& rhythmicPreset = manager.sequencer.rhythmicPreset;
};

// The name becomes part of the generated test name, so it must be unique and made of characters
// valid in an identifier. The remaining names are joined by single spaces.
struct DeleteCase
{
    const char* name;
    int selected, deletedRow, selectedAfter;
    const char* remaining;
};

class RhythmicPresetDeletion : public RhythmicPresetsModel,
                               public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P (RhythmicPresetDeletion, KeepsTheSelectionOnItsRhythm)
{
    const auto& c = GetParam();
    rhythmicPreset.setValue (c.selected, notifyOnly);
    deleteRow (c.deletedRow);

    EXPECT_EQ (rhythmicPreset.getValue(), c.selectedAfter);
    EXPECT_EQ (names().joinIntoString (" "), juce::String (c.remaining));
}

// Index 20 is "r2": deleting row 0 moves it down to 19, and deleting row 2 removes it, so the
// selection falls back to 0. Index 5 lies below 18 and is untouched by user rows. Index 18 is
// "r0", which stays put when the later row 1 goes.
INSTANTIATE_TEST_SUITE_P (RhythmicPresetsModel,
                          RhythmicPresetDeletion,
                          ::testing::Values (DeleteCase { "BeforeTheSelectedOne", 20, 0, 19, "r1 r2" },
                                             DeleteCase { "TheSelectedOne", 20, 2, 0, "r0 r1" },
                                             DeleteCase { "WhileAFactoryRhythmIsSelected", 5, 2, 5, "r0 r1" },
                                             DeleteCase { "AfterTheSelectedOne", 18, 1, 18, "r0 r2" }),
                          [] (const auto& testParam)
                          { return std::string (testParam.param.name); });

TEST_F (RhythmicPresetsModel, StaleRowIsNeitherDeletedNorShiftsTheSelection)
{
    rhythmicPreset.setValue (20, notifyOnly);
    std::unique_ptr<juce::Component> c (model.refreshComponentForRow (2, false, nullptr));
    auto& item = dynamic_cast<KWSessionItem&> (*c);

    // With three rows, 3 is one past the end and -1 is below the start, so both bounds are tried,
    // for deleting and for clicking.
    for (const int row : { 3, -1 })
    {
        item.row = row;
        item.notifyDeleteClicked();
        model.listBoxItemClicked (row, TestMouse::any());
    }

    EXPECT_EQ (rhythmicPreset.getValue(), 20);
    EXPECT_EQ (model.getNumRows(), 3);
    // A list box hands its old component over to this call, so release() gives up ownership here.
    // The item reference must not be used afterwards.
    EXPECT_EQ (model.refreshComponentForRow (3, false, c.release()), nullptr);
}

TEST_F (RhythmicPresetsModel, ClickSelectsTheRhythmAndRegeneratesAsOneUndoStep)
{
    struct Observer : KWListener
    {
        int generated = 0;
    } observer;
    // The callback counts writes to the pattern, which shows a regeneration even if the new
    // pattern equalled the old one.
    manager.sequencer.zadurOzazid.connect (&observer, [&observer]
                                           { ++observer.generated; });

    rhythmicPreset.setValue (3, notifyOnly);
    // Emptying the history here lets the checks below count the steps of the two clicks alone.
    manager.undoManager.clear();

    model.listBoxItemClicked (1, TestMouse::any());
    EXPECT_EQ (rhythmicPreset.getValue(), 19);
    EXPECT_EQ (observer.generated, 1);

    // Already selected: generated again all the same.
    model.listBoxItemClicked (1, TestMouse::any());
    EXPECT_EQ (observer.generated, 2);
    EXPECT_FALSE (manager.sequencer.zadurOzazid.getValue().empty());

    // One step per click; undoing restores the pattern, not the rhythm.
    ASSERT_TRUE (manager.undoManager.canUndo());
    manager.undoManager.undo();
    EXPECT_EQ (rhythmicPreset.getValue(), 19);
    ASSERT_TRUE (manager.undoManager.canUndo());
    manager.undoManager.undo();
    EXPECT_EQ (rhythmicPreset.getValue(), 19);
    EXPECT_FALSE (manager.undoManager.canUndo());

    // The observer is a local and its callback captures it by reference, while the manager lives
    // on in the fixture, so the connection is cut before the scope ends.
    observer.unbindAll();
}

TEST_F (RhythmicPresetsModel, DoubleClickOnlyClosesTheOverlay)
{
    manager.rhythmicPresetsVisible.setValue (true, notifyOnly);
    manager.presetsVisible.setValue (true, notifyOnly);
    rhythmicPreset.setValue (3, notifyOnly);

    // Row 0 would be index 18, so a rhythm still at 3 shows that this handler selects nothing
    // itself.
    model.listBoxItemDoubleClicked (0, TestMouse::any());

    EXPECT_FALSE (manager.rhythmicPresetsVisible.getValue());
    EXPECT_TRUE (manager.presetsVisible.getValue());
    EXPECT_EQ (rhythmicPreset.getValue(), 3);
}

TEST_F (RhythmicPresetsModel, RowShowsTheUserRhythmsName)
{
    // The selected flag passed in here is what the row must show, whatever the current rhythm is.
    std::unique_ptr<juce::Component> c (model.refreshComponentForRow (1, true, nullptr));
    auto& item = dynamic_cast<KWSessionItem&> (*c);
    EXPECT_EQ (item.name, "r1");
    EXPECT_EQ (item.row, 1);
    EXPECT_TRUE (item.selected);
}

} // namespace KWRhythmicPresetsModelTests
