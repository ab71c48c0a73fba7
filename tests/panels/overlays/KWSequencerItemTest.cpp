/*
 * Tests one row of the sequencer presets list on its own, without a list, model or processor.
 * Changes to the pad combo, mouse events and direct notifications go in, and a recording listener
 * shows which callbacks come out, in what order and with what pad index. The pad index counts from
 * 0, with 16 for no slot, while combo ids count from 1 with "-" first. Names, mouse handling and
 * pixel positions are checked as well.
 */
#include <gtest/gtest.h>

#include <vector>

#include "helpers/TestMouse.h"
#include "panels/overlays/KWSequencerItem.h"

namespace KWSequencerItemTests
{
// The pad index is read from the item during the callback, so the log shows its value at that
// moment and not a later one.
struct Recorder : KWSequencerItem::Listener
{
    void padIndexChanged (KWSequencerItem* item) override { calls.add ("pad " + juce::String (item->padIndex)); }
    void midiDragStarted (KWSequencerItem*) override { calls.add ("drag"); }
    void exportClicked (KWSequencerItem*) override { calls.add ("export"); }
    void deleteClicked (KWSequencerItem*) override { calls.add ("delete"); }

    juce::StringArray calls;
};

TEST (SequencerItem, PadComboListsNoneThenSixteenSlots)
{
    KWSequencerItem item;
    // "-" plus sixteen slots make 17 entries. Ids start at 1 because JUCE uses id 0 for nothing
    // selected.
    ASSERT_EQ (item.padCombo.getNumItems(), 17);
    EXPECT_EQ (item.padCombo.getItemText (0), "-");
    EXPECT_EQ (item.padCombo.getItemId (0), 1);
    EXPECT_EQ (item.padCombo.getItemText (16), "16");
    EXPECT_EQ (item.padCombo.getItemId (16), 17);
}

TEST (SequencerItem, ComboChangeSetsPadIndexBeforeTellingTheListeners)
{
    KWSequencerItem item;
    Recorder recorder;
    item.addListener (&recorder);

    // Id 4 is the entry "3", which is pad index 2, and id 1 is "-", which is 16. Synchronous
    // notification makes the listener run before the call returns, so no message loop is needed.
    item.padCombo.setSelectedId (4, juce::sendNotificationSync);
    item.padCombo.setSelectedId (1, juce::sendNotificationSync);

    EXPECT_EQ (recorder.calls, juce::StringArray ("pad 2", "pad 16"));
}

TEST (SequencerItem, ListenersAreCalledTheLastRegisteredFirst)
{
    KWSequencerItem item;
    juce::StringArray order;

    // Both instances hold a reference to the same list, so it records the order across listeners,
    // which two separate logs could not show.
    struct Named : Recorder
    {
        Named (juce::StringArray& o, const char* n)
            : log (o), name (n) {}
        void exportClicked (KWSequencerItem*) override { log.add (name); }
        juce::StringArray& log;
        juce::String name;
    };

    Named a (order, "a"), b (order, "b");
    item.addListener (&a);
    item.addListener (&b);
    item.notifyExportClicked();

    EXPECT_EQ (order, juce::StringArray ("b", "a"));
}

TEST (SequencerItem, DragButtonStartsOneDragPerPress)
{
    KWSequencerItem item;
    item.setBounds (0, 0, 300, 24);
    Recorder recorder;
    item.addListener (&recorder);
    auto& button = item.dragButton;
    const juce::Point<float> down (5.0f, 5.0f);

    // Each press is followed by four drag events, 10 to 40 pixels from the start, and must yield
    // one "drag". The second press shows that a new mouse-down allows a new drag.
    for (int press = 0; press < 2; ++press)
    {
        // The row hears the button's mouse events.
        item.mouseDown (TestMouse::event (button, down, down, false));

        // Drag events keep arriving while an external drag runs (it is not modal on Linux).
        for (int i = 1; i <= 4; ++i)
            item.mouseDrag (TestMouse::event (button, down + juce::Point<float> (10.0f * (float) i, 0.0f), down, true));
    }

    // Drags of the row's other parts start nothing.
    item.mouseDown (TestMouse::event (item.deleteButton, down, down, false));
    // At 40 pixels this goes as far as the longest drag above, so the component it started on is
    // what makes the difference, not the distance.
    item.mouseDrag (TestMouse::event (item.deleteButton, down + juce::Point<float> (40.0f, 0.0f), down, true));

    EXPECT_EQ (recorder.calls, juce::StringArray ("drag", "drag"));
}

TEST (SequencerItem, ControlsCarryTheirNamesAndTheRowPassesClicksOn)
{
    KWSequencerItem item;
    EXPECT_EQ (item.dragButton.getName(), "drag");
    EXPECT_EQ (item.deleteButton.getName(), "remove");
    EXPECT_EQ (item.arrowGlyph.getName(), "arrow");
    EXPECT_EQ (&item.padCombo.getLookAndFeel(), &item.padComboLookAndFeel);

    // The start values are the opposite of the expected ones, so the test fails if the call leaves
    // either of them unset.
    bool self = true, children = false;
    item.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}

TEST (SequencerItem, LayoutFollowsTheRowHeight)
{
    KWSequencerItem item;
    // In a row 30 px high, the 24 px buttons are centred at y = (30 - 24) / 2 = 3 and the 22 px
    // combo at y = (30 - 22) / 2 = 4.
    item.setBounds (0, 0, 400, 30);

    // s = 24 px: the combo at the left, the MIDI and delete buttons far to the right.
    EXPECT_EQ (item.padCombo.getBounds(), juce::Rectangle<int> (12, 4, 43, 22));
    EXPECT_EQ (item.dragButton.getBounds(), juce::Rectangle<int> (283, 3, 22, 24));
    EXPECT_EQ (item.deleteButton.getBounds(), juce::Rectangle<int> (324, 3, 20, 24));
}

} // namespace KWSequencerItemTests
