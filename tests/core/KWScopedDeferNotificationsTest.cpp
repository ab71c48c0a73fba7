/*
 * Checks that the deferral flag covers one scope on one thread, and that leaving a nested scope
 * brings back the outer scope's setting.
 */
#include "core/KWScopedDeferNotifications.h"

#include <gtest/gtest.h>

#include <thread>

namespace KWScopedDeferNotificationsTests
{
TEST (KWScopedDeferNotifications, SetsTheFlagForItsScopeAndRestoresThePreviousOne)
{
    ASSERT_FALSE (isNotificationDeferred());

    {
        KWScopedDeferNotifications outer;
        EXPECT_TRUE (isNotificationDeferred());

        {
            KWScopedDeferNotifications inner;
            EXPECT_TRUE (isNotificationDeferred());
        }

        EXPECT_TRUE (isNotificationDeferred());

        // Starts at true, so the expectation fails unless the thread really runs and reads its own
        // unset flag.
        bool otherThread = true;
        std::thread ([&]
                     { otherThread = isNotificationDeferred(); })
            .join();
        EXPECT_FALSE (otherThread);
    }

    EXPECT_FALSE (isNotificationDeferred());
}

} // namespace KWScopedDeferNotificationsTests
