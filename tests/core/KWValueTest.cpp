#include "core/KWValue.h"

#include <gtest/gtest.h>

TEST (KWValue, CompilesForAtomicAndLockedTypes)
{
    KWValue<int, KWUndoManager> a;
    KWValue<std::array<int, 5>> b;
    a.setValue (3, 1);
    b.setValue ({ 1, 2, 3, 4, 5 }, 1);
    EXPECT_EQ (a.getValue(), 3);
    EXPECT_EQ (b.getValue()[4], 5);
}
