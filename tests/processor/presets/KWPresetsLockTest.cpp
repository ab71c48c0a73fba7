#include <optional>

#include <gtest/gtest.h>

#include "helpers/ScopedTempHome.h"
#include "processor/presets/KWPresetsFile.h"
#include "processor/presets/KWPresetsLock.h"

namespace KWPresetsLockTests
{
// Two copies of the plug-in's binary in one host share no code and no static: each opens the lock
// file for itself, as two locks made here do.
TEST (PresetsLock, TwoLocksInOneProcessExcludeEachOtherAsTwoProcessesDo)
{
    ScopedTempHome home;
    const auto presets = KWPresetsFile::getDefaultFile();
    EXPECT_EQ (KWPresetsLock::fileFor (presets), presets.getSiblingFile ("presets.xml.lock"));

    std::optional<KWPresetsLock> first;
    first.emplace (presets, 0);
    ASSERT_TRUE (first->isHeld()) << first->getError();

    {
        const KWPresetsLock second (presets, 0);
        EXPECT_EQ (second.getStatus(), KWPresetsLock::Status::busy);

        const KWPresetsLock waiting (presets, 50);
        EXPECT_EQ (waiting.getStatus(), KWPresetsLock::Status::busy);
    }

    first.reset();
    const KWPresetsLock after (presets, 0);
    EXPECT_TRUE (after.isHeld()) << after.getError();
}

} // namespace KWPresetsLockTests
