/*
 * Exercises the undo ring through a KWValue linked to it. A write with flag 3 records the old
 * content as a step, scoped transactions gather several writes into one step, and undo puts the
 * old content back and notifies. The ring keeps a limited number of steps, and a thread that
 * defers notifications records none. The fixture's seen list shows what listeners were told,
 * including the values sent by an undo.
 */
#include "core/KWScopedDeferNotifications.h"
#include "core/KWValue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace KWUndoManagerTests
{
struct UndoFixture : ::testing::Test
{
    UndoFixture()
    {
        value.undoManager = &undo;
        value.connect (&listener, [this] (int v)
                       { seen.push_back (v); });
    }

    // Declared before value and therefore destroyed after it, so the manager outlives the value
    // that points to it.
    KWUndoManager undo;
    KWValue<int, KWUndoManager> value;
    KWListener listener;
    std::vector<int> seen;
};

using UndoRing = UndoFixture;

TEST_F (UndoRing, UndoOnFreshManagerChangesNothing)
{
    undo.undo();
    EXPECT_EQ (undo.getIndex(), 0u);
    EXPECT_TRUE (seen.empty());
}

TEST_F (UndoRing, NestedTransactionIsOneStepRestoringTheFirstContent)
{
    KWValue<std::array<int, 5>, KWUndoManager> voices;
    voices.undoManager = &undo;

    {
        KWUndoManager::ScopedTransaction outer (undo);
        value.setValue (1, 3);
        {
            KWUndoManager::ScopedTransaction middle (undo);
            value.setValue (2, 3);
            {
                KWUndoManager::ScopedTransaction inner (undo);
                voices.setValue ({ 9 }, 3);
            }
            // Closing inner must not advance the index. The one step is completed when outer ends.
            EXPECT_EQ (undo.getIndex(), 0u);
        }
    }

    EXPECT_EQ (undo.getIndex(), 1u);
    seen.clear();
    undo.undo();

    EXPECT_EQ (value.getValue(), 0);
    EXPECT_EQ (voices.getValue(), (std::array<int, 5> {}));
    // Undo walks backwards through the transaction: the write of 2 had recorded 1 and the write of
    // 1 had recorded 0, so listeners hear 1 and then 0.
    EXPECT_EQ (seen, (std::vector<int> { 1, 0 }));
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (UndoRing, EightyOneStepsLeaveEightyUndosAndTheNextResets)
{
    // Edit i records i - 1. With room for 80 steps, the one holding 0 is lost at the 81st edit, so
    // 80 undos lead back to 1. A further undo changes and announces nothing but sets the index to
    // 0.
    for (int i = 1; i <= 81; ++i)
        value.setValue (i, 3);

    for (int expected = 80; expected >= 1; --expected)
    {
        undo.undo();
        ASSERT_EQ (value.getValue(), expected);
    }

    seen.clear();
    undo.undo();
    EXPECT_EQ (value.getValue(), 1);
    EXPECT_TRUE (seen.empty());
    EXPECT_EQ (undo.getIndex(), 0u);
}

TEST_F (UndoRing, EmptyTransactionOnFullRingDropsTheOldestStep)
{
    for (int i = 1; i <= 80; ++i)
        value.setValue (i, 3);

    const auto index = undo.getIndex();
    {
        KWUndoManager::ScopedTransaction nothing (undo);
    }
    EXPECT_EQ (undo.getIndex(), index);

    int undos = 0;
    while (undo.canUndo())
    {
        undo.undo();
        ++undos;
    }

    // Even an empty transaction costs the oldest step, the one that held 0, so the undos stop at
    // 1.
    EXPECT_EQ (undos, 79);
    EXPECT_EQ (value.getValue(), 1);
}

TEST_F (UndoRing, UndoneStepDoesNotComeBack)
{
    value.setValue (1, 3);
    value.setValue (2, 3);
    undo.undo();
    value.setValue (5, 3);
    // The write of 5 took the place of the undone write of 2. Its step holds 1 and the one before
    // holds 0, so 2 does not return.
    undo.undo();
    EXPECT_EQ (value.getValue(), 1);
    undo.undo();
    EXPECT_EQ (value.getValue(), 0);
}

TEST_F (UndoRing, DeferringThreadRecordsNothingAndOpensNoTransaction)
{
    value.setValue (1, 3);
    const auto index = undo.getIndex();

    std::thread audio ([&]
                       {
        KWScopedDeferNotifications defer;
        // The constructor leaves the depth at 0 on a deferring thread, so the destructor must not
        // lower it either, which the check after the join confirms.
        KWUndoManager::ScopedTransaction transaction (undo);
        EXPECT_EQ (undo.getDepth(), 0);
        value.setValue (2, 3);
        undo.addAction (value, 7); });
    audio.join();

    EXPECT_EQ (undo.getIndex(), index);
    EXPECT_EQ (undo.getDepth(), 0);
    // Takes back the write of 1, the only recorded one, and so also replaces the thread's 2.
    undo.undo();
    EXPECT_EQ (value.getValue(), 0);
}

TEST_F (UndoRing, MessageThreadRecordsAgainOnceAProcessingCallEnds)
{
    {
        KWScopedDeferNotifications processing;
        value.setValue (1, 3);
    }
    // The write of 1 was stored without a step, so 1 becomes the content that the later undo
    // returns to.
    EXPECT_FALSE (undo.canUndo());

    value.setValue (2, 3);
    EXPECT_EQ (seen.back(), 2);
    undo.undo();
    EXPECT_EQ (value.getValue(), 1);
}

TEST_F (UndoRing, UndoInsideOpenTransactionNeverDrivesDepthBelowZero)
{
    {
        KWUndoManager::ScopedTransaction outer (undo);
        KWUndoManager::ScopedTransaction inner (undo);
        value.setValue (3, 3);
        // Undo ends the open transaction and sets the depth to 0 while two scopes are still alive.
        // Their destructors run afterwards and must leave it at 0, or the next transaction would
        // start from a wrong count.
        undo.undo();
        EXPECT_EQ (value.getValue(), 0);
        EXPECT_EQ (undo.getDepth(), 0);
    }

    EXPECT_EQ (undo.getDepth(), 0);

    // The next transaction still groups its writes into one step.
    {
        KWUndoManager::ScopedTransaction transaction (undo);
        value.setValue (4, 3);
        value.setValue (5, 3);
    }
    undo.undo();
    EXPECT_EQ (value.getValue(), 0);
}

TEST_F (UndoRing, SnapshotActionMakesNotifyOnlyEditUndoable)
{
    value.setValue (6, 1);
    {
        KWUndoManager::ScopedTransaction transaction (undo);
        // Has to come before the write, because it records the content handed to it, here 6. The
        // write with flag 1 records nothing itself.
        undo.addAction (value, value.getValue());
        value.setValue (9, 1);
    }
    undo.undo();
    EXPECT_EQ (value.getValue(), 6);
}

TEST_F (UndoRing, ClearForgetsEverything)
{
    value.setValue (1, 3);
    value.setValue (2, 3);
    undo.clear();
    EXPECT_FALSE (undo.canUndo());
    undo.undo();
    EXPECT_EQ (value.getValue(), 2);
}

} // namespace KWUndoManagerTests
