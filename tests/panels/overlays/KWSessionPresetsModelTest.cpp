/*
 * Drives the list models for session and pads presets against a real processor. The fixture saves
 * three session presets, so rows 0 to 2 exist when a fixture test starts; the tests then request
 * row components, double-click rows and fire delete notifications, and read the outcome back from
 * the presets manager and the overlay's visibility value. Row components travel as raw pointers,
 * so unique_ptr and SafePointer track who owns them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "helpers/MessagePump.h"
#include "helpers/ScopedTempHome.h"
#include "helpers/TestMouse.h"
#include "panels/overlays/KWPadsPresetsModel.h"
#include "panels/overlays/KWSessionPresetsModel.h"
#include "processor/KWManager.h"
#include "processor/KWProcessor.h"

namespace KWSessionPresetsModelTests
{
using KWWriteFlags::notifyOnly;

class SessionPresetsModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presets.saveSessionPreset ("first");
        presets.saveSessionPreset ("second");
        presets.saveSessionPreset ("third");
    }

    juce::StringArray names() const
    {
        juce::StringArray result;

        for (const auto& p : presets.sessionPresets.getValue())
            result.add (p.name);

        return result;
    }

    // The declaration order matters: home is set up before the processor and outlives it, while
    // manager and presets are references into the processor, and model is built from manager.
    ScopedTempHome home;
    std::unique_ptr<KWProcessor> processor = std::make_unique<KWProcessor>();
    KWManager& manager = processor->manager;
    KWPresetsManager& presets = manager.presetsManager;
    KWSessionPresetsModel model { manager };
};

TEST_F (SessionPresetsModel, ModelReachesTheRootAndItsPresetsManager)
{
    EXPECT_EQ (model.manager, &manager);
    EXPECT_EQ (model.presets, &presets);
}

TEST_F (SessionPresetsModel, RowsFollowTheList)
{
    EXPECT_EQ (model.getNumRows(), 3);
    presets.deleteSessionPreset (0);
    EXPECT_EQ (model.getNumRows(), 2);
}

TEST_F (SessionPresetsModel, RowComponentShowsTheEntryAndIsReused)
{
    std::unique_ptr<juce::Component> row (model.refreshComponentForRow (1, true, nullptr));
    auto* item = dynamic_cast<KWSessionItem*> (row.get());
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->name, "second");
    EXPECT_EQ (item->row, 1);
    EXPECT_TRUE (item->selected);

    // release() gives the component up, since the model may either reuse it or delete it. The same
    // pointer comes back here, so row.reset can take ownership again.
    EXPECT_EQ (model.refreshComponentForRow (2, false, row.release()), item);
    row.reset (item);
    EXPECT_EQ (item->name, "third");
    EXPECT_EQ (item->row, 2);
    EXPECT_FALSE (item->selected);
}

TEST_F (SessionPresetsModel, RowOutsideTheListDeletesTheComponentAndReturnsNone)
{
    // With three presets, 3 is the first index past the end, 4 lies further out and -1 is below
    // the range.
    for (const int row : { 3, 4, -1 })
    {
        SCOPED_TRACE (row);
        auto* existing = new KWSessionItem();
        // A SafePointer turns null when its component is destroyed, so the deletion can be
        // observed without touching freed memory.
        const juce::Component::SafePointer<juce::Component> watch (existing);
        EXPECT_EQ (model.refreshComponentForRow (row, false, existing), nullptr);
        EXPECT_EQ (watch.getComponent(), nullptr);
    }
}

TEST_F (SessionPresetsModel, DoubleClickLoadsThePresetAndClosesTheOverlay)
{
    // The preset captures 140 and the tempo is then moved to 90, so reading 140 later proves that
    // the load took place. "fast" is the fourth preset and therefore row 3.
    manager.renderer.bpm.setValue (140.0, notifyOnly);
    presets.saveSessionPreset ("fast");
    manager.renderer.bpm.setValue (90.0, notifyOnly);
    manager.presetsVisible.setValue (true, notifyOnly);

    // A row that is already gone does nothing: the overlay stays open.
    model.listBoxItemDoubleClicked (4, TestMouse::any());
    EXPECT_TRUE (manager.presetsVisible.getValue());

    model.listBoxItemDoubleClicked (3, TestMouse::any());
    EXPECT_EQ (manager.renderer.bpm.getValue(), 140.0);
    EXPECT_FALSE (manager.presetsVisible.getValue());
}

TEST_F (SessionPresetsModel, DeleteButtonDeletesTheItemsRowAndIgnoresAStaleOne)
{
    std::unique_ptr<juce::Component> row (model.refreshComponentForRow (1, false, nullptr));
    auto& item = dynamic_cast<KWSessionItem&> (*row);

    item.notifyDeleteClicked();
    EXPECT_EQ (names(), juce::StringArray ("first", "third"));

    // Two presets remain after the first deletion, at rows 0 and 1, so row 2 no longer names an
    // entry and the click must leave the list alone.
    item.row = 2;
    item.notifyDeleteClicked();
    EXPECT_EQ (names(), juce::StringArray ("first", "third"));
    model.deleteClicked (nullptr);
    EXPECT_EQ (model.getNumRows(), 2);
}

TEST_F (SessionPresetsModel, DeletingTheLastRowFromItsOwnButtonInAListBox)
{
    // As the presets panel does: the list box is refreshed at once on the list's notification,
    // which deletes the row component whose button is being handled.
    juce::ListBox list ("sessions", &model);
    list.setBounds (0, 0, 200, 200);
    list.updateContent();

    struct Panel : KWListener
    {
    } panel;
    presets.sessionPresets.connect (&panel, [&list]
                                    { list.updateContent(); });

    auto* last = dynamic_cast<KWSessionItem*> (list.getComponentForRowNumber (2));
    ASSERT_NE (last, nullptr);
    last->deleteButton.triggerClick();
    // triggerClick only posts the click, so the deletion happens while messages are pumped, not on
    // the line above.
    MessagePump::runUntil ([this]
                           { return model.getNumRows() == 2; });

    EXPECT_EQ (names(), juce::StringArray ("first", "second"));
    EXPECT_EQ (list.getComponentForRowNumber (2), nullptr);
    // Unbinds while list is still alive: the callback holds it by reference, and the fixture's
    // presets outlive this test body.
    panel.unbindAll();
}

TEST (PadsPresetsModel, DoubleClickLoadsThePadsPresetAndClosesTheOverlay)
{
    ScopedTempHome home;
    auto processor = std::make_unique<KWProcessor>();
    auto& manager = processor->manager;
    auto& presets = manager.presetsManager;
    KWPadsPresetsModel model (manager);

    presets.savePadsPreset ("pads");
    EXPECT_EQ (model.getNumRows(), 1);
    manager.presetsVisible.setValue (true, notifyOnly);

    std::unique_ptr<juce::Component> row (model.refreshComponentForRow (0, false, nullptr));
    ASSERT_NE (dynamic_cast<KWSessionItem*> (row.get()), nullptr);
    EXPECT_EQ (dynamic_cast<KWSessionItem&> (*row).name, "pads");

    model.listBoxItemDoubleClicked (0, TestMouse::any());
    EXPECT_FALSE (manager.presetsVisible.getValue());

    // Loading closed the overlay but left the preset in place, so the row fetched earlier still
    // stands for row 0 and can delete it.
    dynamic_cast<KWSessionItem&> (*row).notifyDeleteClicked();
    EXPECT_EQ (model.getNumRows(), 0);
}

} // namespace KWSessionPresetsModelTests
