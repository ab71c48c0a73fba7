/*
 * Tests dragging a file out of the program, with a ScopedStarter function receiving the file and
 * counting the starts. The first test calls startFileDrag directly and checks which files get as
 * far as the starter. The second sends simulated mouse drags to a component that asks its gate on
 * each drag event, and expects one write and one start per press.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/KWExternalDrag.h"
#include "uikit/widgets/WidgetTestHost.h"

namespace KWExternalDragTests
{
/** A component that drags a file out through the gate on every drag event it receives. */
struct DragSource : juce::Component
{
    // Asks the gate on each event with no check of its own, so the limit of one drag per press
    // rests on dragOnce alone. The file comes from a lambda, which lets the gate skip the writing
    // when no drag will start.
    void mouseDrag (const juce::MouseEvent& e) override
    {
        ++dragEvents;
        gate.dragOnce (e, this, [this]
                       {
                           ++writes;
                           return file; });
    }

    KWExternalDrag gate;
    juce::File file;
    // Counts all drag events, while writes counts runs of the lambda; the difference is what the
    // gate held back.
    int dragEvents = 0;
    int writes = 0;
};

TEST (KWExternalDrag, StarterReceivesTheFileAndIsRestoredAfterwards)
{
    juce::TemporaryFile temp (".mid");
    // The file needs some content, since an empty one is refused before the starter is called.
    ASSERT_TRUE (temp.getFile().replaceWithText ("x"));

    juce::File received;
    {
        KWExternalDrag::ScopedStarter starter ([&] (const juce::File& f, juce::Component*)
                                               {
                                                   received = f;
                                                   return true; });
        EXPECT_TRUE (KWExternalDrag::startFileDrag (temp.getFile(), nullptr));
    }
    EXPECT_EQ (received, temp.getFile());

    // A missing or empty file never reaches the starter.
    int calls = 0;
    KWExternalDrag::ScopedStarter starter ([&] (const juce::File&, juce::Component*)
                                           {
                                               ++calls;
                                               return true; });
    EXPECT_FALSE (KWExternalDrag::startFileDrag ({}, nullptr));
    EXPECT_FALSE (KWExternalDrag::startFileDrag (temp.getFile().getSiblingFile ("missing.mid"), nullptr));
    EXPECT_EQ (calls, 0);
}

TEST (KWExternalDrag, WritesAndStartsOncePerMousePress)
{
    GUI_TEST_REQUIRE_DISPLAY();

    juce::TemporaryFile temp (".mid");
    ASSERT_TRUE (temp.getFile().replaceWithText ("x"));

    int starts = 0;
    KWExternalDrag::ScopedStarter starter ([&] (const juce::File&, juce::Component*)
                                           {
                                               ++starts;
                                               return true; });

    WidgetTestHost host (400, 200);
    DragSource source;
    source.file = temp.getFile();
    host.show (source, { 100, 50, 200, 100 });
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return source.isShowing(); }));

    GuiTestKit::drag (source, { 20.0f, 50.0f }, { 180.0f, 50.0f }, 8);
    // With a single event, one write would prove nothing about the gate, so the drag must have
    // produced several.
    EXPECT_GT (source.dragEvents, 1);
    EXPECT_EQ (source.writes, 1);
    EXPECT_EQ (starts, 1);

    // The next press drags again, once.
    GuiTestKit::drag (source, { 20.0f, 50.0f }, { 180.0f, 50.0f }, 8);
    // The counters run on from the first press, so 2 means exactly one more write.
    EXPECT_EQ (source.writes, 2);
    EXPECT_EQ (starts, 2);
}

} // namespace KWExternalDragTests
