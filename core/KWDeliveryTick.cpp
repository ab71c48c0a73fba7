#include "core/KWDeliveryTick.h"

#include "core/KWDeferNotifications.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
constexpr int intervalMs = 25;

// Bumped by every change left to the tick. A plain static: the audio thread touches nothing else
// of the tick, and this one is there before any registration and after the last.
std::atomic<std::uint32_t> marksLeftToTheTick { 0 };
static_assert (std::atomic<std::uint32_t>::is_always_lock_free);

bool isOnMessageThread() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}
} // namespace

struct KWDeliveryTick::Registry
{
    // One walk over the registrations; walks nest when a callback runs a modal loop.
    struct Walk
    {
        size_t next = 0;
        const Registration* delivering = nullptr;
        Walk* outer = nullptr;
    };

    bool isDelivering (const Registration* registration) const noexcept
    {
        for (auto* walk = walks; walk != nullptr; walk = walk->outer)
            if (walk->delivering == registration)
                return true;

        return false;
    }

    std::mutex mutex;
    std::condition_variable deliveryDone;
    int waitingForDelivery = 0;

    // In registration order. A walk holds positions into it, which removals move back.
    std::vector<Registration*> registrations;
    Walk* walks = nullptr;

    KWDeliveryTick* tick = nullptr;
    bool startPosted = false;
    // Drivers standing in for the timer. Message thread.
    int drivers = 0;

    // The counter's value that the last walk started from. Message thread.
    std::atomic<std::uint32_t> walkedAt { 0 };
};

KWDeliveryTick::Registry& KWDeliveryTick::registry()
{
    // Never destroyed: an object that dies during static destruction still finds it.
    static auto* const instance = new Registry();
    return *instance;
}

//==================================================================================================
KWDeliveryTick::Registration::Registration (Deliver deliverToUse, void* ownerToUse)
    : deliver (deliverToUse)
    , owner (ownerToUse)
{
    auto& r = registry();
    bool post = false;

    {
        const std::lock_guard<std::mutex> lock (r.mutex);
        r.registrations.push_back (this);

        if (isOnMessageThread())
            startOnMessageThread (r);
        else
            post = juce::MessageManager::getInstanceWithoutCreating() != nullptr && ! r.startPosted
                   && (r.tick == nullptr || ! r.tick->juce::Timer::isTimerRunning());

        if (post)
            r.startPosted = true;
    }

    if (post)
        postStart (r);
}

KWDeliveryTick::Registration::~Registration()
{
    auto& r = registry();
    KWDeliveryTick* retired = nullptr;
    bool postRetire = false;

    {
        std::unique_lock<std::mutex> lock (r.mutex);
        const bool onMessageThread = isOnMessageThread();

        // The message thread may be calling this owner right now; on the message thread itself
        // that is a callback destroying its own object, which must not wait for itself.
        if (! onMessageThread && r.isDelivering (this))
        {
            ++r.waitingForDelivery;
            r.deliveryDone.wait (lock, [&]
                                 { return ! r.isDelivering (this); });
            --r.waitingForDelivery;
        }

        // Owners usually die in the reverse order of their construction: search from the back.
        auto& all = r.registrations;

        for (auto i = all.size(); i-- > 0;)
        {
            if (all[i] != this)
                continue;

            all.erase (all.begin() + (std::ptrdiff_t) i);

            for (auto* walk = r.walks; walk != nullptr; walk = walk->outer)
                if (walk->next > i)
                    --walk->next;

            break;
        }

        if (all.empty() && r.tick != nullptr)
        {
            if (onMessageThread)
                std::swap (retired, r.tick);
            else
                postRetire = true;
        }
    }

    // Freed outside the lock: its destructor takes it. JUCE lets a timer die in its own callback.
    delete retired;

    if (postRetire)
        juce::MessageManager::callAsync ([]
                                         { retireIfUnused(); });
}

bool KWDeliveryTick::Registration::mark() noexcept
{
    marked.store (true, std::memory_order_release);

    if (canDeliverOnThisThread())
        return true;

    // After the mark: a tick that sees the new count sees the mark too.
    marksLeftToTheTick.fetch_add (1, std::memory_order_release);
    return false;
}

//==================================================================================================
KWDeliveryTick::~KWDeliveryTick()
{
    // Also reached from JUCE's shutdown, with registrations left: a later message manager starts
    // a new tick for them.
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> lock (r.mutex);

        if (r.tick == this)
            r.tick = nullptr;
    }

    stopTimer();
}

void KWDeliveryTick::startIfOnMessageThread()
{
    if (! isOnMessageThread())
        return;

    auto& r = registry();
    const std::lock_guard<std::mutex> lock (r.mutex);
    startOnMessageThread (r);
}

bool KWDeliveryTick::isRunning()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> lock (r.mutex);
    return r.tick != nullptr && (r.drivers > 0 || r.tick->juce::Timer::isTimerRunning());
}

bool KWDeliveryTick::isOwnTimerRunning()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> lock (r.mutex);
    return r.tick != nullptr && r.tick->juce::Timer::isTimerRunning();
}

void KWDeliveryTick::deliverNow()
{
    jassert (isOnMessageThread());

    if (isOnMessageThread())
        deliverMarked();
}

void KWDeliveryTick::attachDriver()
{
    jassert (isOnMessageThread());
    auto& r = registry();
    const std::lock_guard<std::mutex> lock (r.mutex);

    if (++r.drivers == 1 && r.tick != nullptr)
        r.tick->stopTimer();
}

void KWDeliveryTick::detachDriver()
{
    jassert (isOnMessageThread());
    auto& r = registry();
    const std::lock_guard<std::mutex> lock (r.mutex);
    jassert (r.drivers > 0);

    if (r.drivers > 0 && --r.drivers == 0)
        startOnMessageThread (r);
}

int KWDeliveryTick::getNumDrivers()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> lock (r.mutex);
    return r.drivers;
}

size_t KWDeliveryTick::getNumRegistered()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> lock (r.mutex);
    return r.registrations.size();
}

// Message thread, lock held.
void KWDeliveryTick::startOnMessageThread (Registry& r)
{
    if (r.registrations.empty())
        return;

    if (r.tick == nullptr)
        r.tick = new KWDeliveryTick();

    // A driver delivers in the timer's stead.
    if (r.drivers == 0 && ! r.tick->juce::Timer::isTimerRunning())
        r.tick->startTimer (intervalMs);
}

// Lock not held. One start at a time is posted; the flag is cleared when the posted call has run
// or was dropped unrun with its message manager, so a later message manager gets a start too.
void KWDeliveryTick::postStart (Registry& r)
{
    struct Posted
    {
        explicit Posted (Registry& registryToUse)
            : owner (registryToUse)
        {
        }

        ~Posted()
        {
            const std::lock_guard<std::mutex> lock (owner.mutex);
            owner.startPosted = false;
        }

        Registry& owner;
    };

    juce::MessageManager::callAsync ([posted = std::make_shared<Posted> (r)]
                                     {
        auto& owner = posted->owner;
        const std::lock_guard<std::mutex> lock (owner.mutex);
        owner.startPosted = false;

        if (isOnMessageThread())
            startOnMessageThread (owner); });
}

// Message thread: frees the tick when the last registration left on another thread.
void KWDeliveryTick::retireIfUnused()
{
    auto& r = registry();
    KWDeliveryTick* retired = nullptr;

    {
        const std::lock_guard<std::mutex> lock (r.mutex);

        if (r.registrations.empty())
            std::swap (retired, r.tick);
    }

    delete retired;
}

void KWDeliveryTick::timerCallback()
{
    deliverMarked();
}

// Message thread.
void KWDeliveryTick::deliverMarked()
{
    auto& r = registry();

    // Nothing was left to the tick since the last walk: the idle case, one atomic load.
    const auto count = marksLeftToTheTick.load (std::memory_order_acquire);

    if (count == r.walkedAt.load (std::memory_order_relaxed))
        return;

    r.walkedAt.store (count, std::memory_order_relaxed);

    // Callbacks run unlocked, so that they may build and destroy observable objects (the tick
    // included: it may be gone when the walk ends; the walk never touches it).
    std::unique_lock<std::mutex> lock (r.mutex);

    struct Scope
    {
        Scope (Registry& registryToUse, std::unique_lock<std::mutex>& lockToUse)
            : owner (registryToUse)
            , lock (lockToUse)
        {
            walk.outer = owner.walks;
            owner.walks = &walk;
        }

        ~Scope()
        {
            if (! lock.owns_lock())
                lock.lock();

            owner.walks = walk.outer;

            if (walk.delivering != nullptr && owner.waitingForDelivery > 0)
                owner.deliveryDone.notify_all();
        }

        Registry& owner;
        std::unique_lock<std::mutex>& lock;
        Registry::Walk walk;
    } scope (r, lock);

    auto& walk = scope.walk;

    while (walk.next < r.registrations.size())
    {
        auto* registration = r.registrations[walk.next++];

        if (! registration->marked.load (std::memory_order_acquire))
            continue;

        walk.delivering = registration;
        lock.unlock();

        registration->deliver (registration->owner);

        lock.lock();
        walk.delivering = nullptr;

        if (r.waitingForDelivery > 0)
            r.deliveryDone.notify_all();
    }
}
