/*
 * Drives a sequencer item directly, on no window, through its pad combo, its MIDI button and its
 * export notification, and checks what its listeners hear. A Recorder registered on the item turns
 * each callback into a short string, so one comparison of string lists covers the number, the
 * order and the content of the calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "helpers/TestMouse.h"
#include "panels/sequencer/KWSequencerItem.h"

namespace
{
struct Recorder : KWSequencerItem::Listener
{
    // Reads padIndex at the moment of the call, so an index stored only after the notification
    // would show up here as the old value.
    void padIndexChanged (KWSequencerItem* item) override { calls.add ("pad " + juce::String (item->padIndex)); }
    void midiDragStarted (KWSequencerItem*) override { calls.add ("drag"); }
    void exportClicked (KWSequencerItem*) override { calls.add ("export"); }
    void deleteClicked (KWSequencerItem*) override { calls.add ("delete"); }

    juce::StringArray calls;
};

} // namespace

TEST (SequencerItem, PadComboListsNoneThenSixteenSlots)
{
    KWSequencerItem item;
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
    item.listeners.add (&recorder);

    // The index is the item id minus 2: id 4 gives pad 2, and id 1, the "-" entry, gives -1 for no
    // pad. Synchronous notification makes each callback run before the next line.
    item.padCombo.setSelectedId (4, juce::sendNotificationSync);
    item.padCombo.setSelectedId (1, juce::sendNotificationSync);

    EXPECT_EQ (recorder.calls, juce::StringArray ("pad 2", "pad -1"));
}

TEST (SequencerItem, ListenersAreCalledTheLastRegisteredFirst)
{
    KWSequencerItem item;
    juce::StringArray order;

    // Writes to a list shared by both listeners instead of its own calls, which is what makes the
    // order between them visible.
    struct Named : Recorder
    {
        Named (juce::StringArray& o, const char* n)
            : log (o), name (n) {}
        void exportClicked (KWSequencerItem*) override { log.add (name); }
        juce::StringArray& log;
        juce::String name;
    };

    Named a (order, "a"), b (order, "b");
    item.listeners.add (&a);
    item.listeners.add (&b);
    item.notifyExportClicked();

    EXPECT_EQ (order, juce::StringArray ("b", "a"));
}

TEST (SequencerItem, MidiButtonStartsOneDragPerPress)
{
    KWSequencerItem item;
    item.setBounds (0, 0, 300, 24);
    Recorder recorder;
    item.listeners.add (&recorder);
    auto& button = item.midiButton;
    const juce::Point<float> down (5.0f, 5.0f);

    // Four drag events, 10 to 40 pixels from the press, must yield a single call. The second round
    // shows that a new press can start a drag again.
    for (int press = 0; press < 2; ++press)
    {
        button.mouseDown (TestMouse::event (button, down, down, false));

        // Drag events keep arriving while an external drag runs (it is not modal on Linux).
        for (int i = 1; i <= 4; ++i)
            button.mouseDrag (TestMouse::event (button, down + juce::Point<float> (10.0f * (float) i, 0.0f), down, true));

        // juce::Button declares mouseUp protected, so the call goes through juce::Component, where
        // it is public. Being virtual, it still reaches the button's own handler.
        static_cast<juce::Component&> (button).mouseUp (TestMouse::event (button, down + juce::Point<float> (200.0f, 0.0f), down, true));
    }

    EXPECT_EQ (recorder.calls, juce::StringArray ("drag", "drag"));
}
