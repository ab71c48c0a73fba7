#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "helpers/MessagePump.h"
#include "helpers/ScopedTempHome.h"
#include "processor/presets/KWPresetsJournals.h"
#include "processor/presets/KWPresetsStore.h"

namespace KWPresetsStoreTests
{
using Operation = KWPresetsChange::Operation;

KWPresetsChange addSession (const juce::String& name)
{
    return { Operation::add, KWSessionPreset { name, std::make_shared<juce::XmlElement> ("SessionPreset") } };
}

juce::StringArray sessionNames (const KWPresetsContents& c)
{
    juce::StringArray names;
    for (const auto& p : c.sessions)
        names.add (p.name);
    return names;
}

/** Holds every merge of this process at its claim until let go (the test's hand on the worker).
    The hook holds what it waits on: a merge still leaving it once this is gone touches nothing
    freed.
*/
class HeldMerges
{
public:
    HeldMerges()
    {
        KWPresetsFile::setMergeStepHookForTesting ([state = state] (KWPresetsFile::MergeStep step)
                                                   {
            if (step != KWPresetsFile::MergeStep::claimed)
                return;
            ++state->reached;
            std::unique_lock<std::mutex> guard (state->lock);
            state->wake.wait (guard, [&state] { return ! state->holding; }); });
    }

    ~HeldMerges()
    {
        letGo();
        KWPresetsFile::setMergeStepHookForTesting (nullptr);
    }

    void letGo()
    {
        {
            const std::lock_guard<std::mutex> guard (state->lock);
            state->holding = false;
        }
        state->wake.notify_all();
    }

    int reached() const { return state->reached.load(); }

private:
    struct State
    {
        std::atomic<int> reached { 0 };
        std::mutex lock;
        std::condition_variable wake;
        bool holding = true;
    };

    std::shared_ptr<State> state = std::make_shared<State>();
};

// A save returns with its change in the journal while the merge is held up; the outcome comes
// later, on the message thread, with the lists as written.
TEST (PresetsStore, ASaveReturnsOnceJournaledAndItsOutcomeComesOnTheMessageThread)
{
    ScopedTempHome home;
    KWPresetsStore store (KWPresetsFile::getDefaultFile());
    std::vector<KWPresetsStore::Written> outcomes;
    bool onMessageThread = true;
    store.onWritten = [&] (const KWPresetsStore::Written& w)
    {
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        outcomes.push_back (w);
    };

    {
        HeldMerges held;
        EXPECT_TRUE (store.save ({ addSession ("one") }));
        EXPECT_TRUE (store.isWriting());
        EXPECT_TRUE (store.holdsUnwrittenChanges());
        EXPECT_EQ (KWPresetsJournals::findJournals (KWPresetsFile::getDefaultFile()).size(), 1) << "on disk in the journal";
        EXPECT_TRUE (MessagePump::runUntil ([&]
                                            { return held.reached() > 0; }));
        EXPECT_TRUE (outcomes.empty());
    }

    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return ! store.isWriting(); }));
    ASSERT_EQ (outcomes.size(), 1u);
    EXPECT_TRUE (onMessageThread);
    EXPECT_TRUE (outcomes[0].fileWritten);
    EXPECT_EQ (outcomes[0].status.code, KWPresetsStatus::Code::written);
    EXPECT_EQ (sessionNames (outcomes[0].contents), juce::StringArray ("one"));
    EXPECT_FALSE (store.holdsUnwrittenChanges());
}

// Saves made while a rewrite runs are merged by one more rewrite once its outcome is told: one
// rewrite at a time, and none of them lost or applied twice.
TEST (PresetsStore, SavesMadeWhileARewriteRunsAreMergedByTheNextOne)
{
    ScopedTempHome home;
    KWPresetsStore store (KWPresetsFile::getDefaultFile());
    std::vector<KWPresetsStore::Written> outcomes;
    store.onWritten = [&] (const KWPresetsStore::Written& w)
    { outcomes.push_back (w); };

    {
        HeldMerges held;
        ASSERT_TRUE (store.save ({ addSession ("one") }));
        ASSERT_TRUE (MessagePump::runUntil ([&]
                                            { return held.reached() > 0; }));
        ASSERT_TRUE (store.save ({ addSession ("two") }));
        ASSERT_TRUE (store.save ({ addSession ("three") }));
        MessagePump::run (50);
        EXPECT_EQ (held.reached(), 1) << "one rewrite at a time";
    }

    EXPECT_TRUE (MessagePump::runUntil ([&]
                                        { return ! store.isWriting(); }));
    ASSERT_EQ (outcomes.size(), 2u);
    EXPECT_EQ (sessionNames (outcomes.back().contents), juce::StringArray ("one", "two", "three"));
    EXPECT_EQ (sessionNames (KWPresetsFile().read()), juce::StringArray ("one", "two", "three"));
}

// An end that comes while a rewrite runs lets it finish, tells nobody, and writes what is left
// before it returns: nothing stays behind, no worker outlives the store.
TEST (PresetsStore, AnEndWhileARewriteRunsWritesWhatIsLeftAndLeavesNoWorker)
{
    ScopedTempHome home;
    int told = 0;

    {
        KWPresetsStore store (KWPresetsFile::getDefaultFile());
        store.onWritten = [&] (const KWPresetsStore::Written&)
        { ++told; };

        auto held = std::make_unique<HeldMerges>();
        ASSERT_TRUE (store.save ({ addSession ("one") }));
        ASSERT_TRUE (MessagePump::runUntil ([&]
                                            { return held->reached() > 0; }));
        ASSERT_TRUE (store.save ({ addSession ("two") }));

        std::thread release ([&held]
                             {
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            held->letGo(); });
        store.finish ({ addSession ("three") }, 500);
        release.join();
        held.reset();
        EXPECT_FALSE (store.holdsUnwrittenChanges());
        EXPECT_FALSE (store.isWriting());
    }

    EXPECT_EQ (told, 0);
    EXPECT_EQ (sessionNames (KWPresetsFile().read()), juce::StringArray ("one", "two", "three"));
    EXPECT_TRUE (KWPresetsJournals::findJournals (KWPresetsFile::getDefaultFile()).isEmpty());
}
} // namespace KWPresetsStoreTests
