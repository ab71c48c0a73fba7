#include <gtest/gtest.h>

#include "core/KWFileBackup.h"
#include "helpers/ScopedTempHome.h"

namespace KWFileBackupTests
{
juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

TEST (FileBackup, EqualOrEmptyContentIsNotCopiedAgain)
{
    ScopedTempHome home;
    const auto file = home.folder().getChildFile ("presets.xml");

    for (int attempt = 0; attempt < 40; ++attempt)
    {
        ASSERT_TRUE (KWFileBackup::keepBytesAside (file, bytesOf ("<damaged")));
        ASSERT_TRUE (KWFileBackup::keepBytesAside (file, {}));
    }

    const auto backups = KWFileBackup::findBackups (file);
    ASSERT_EQ (backups.size(), 1);
    EXPECT_EQ (backups[0].getFileName(), "presets.xml.bak");
    EXPECT_EQ (backups[0].loadFileAsString(), "<damaged");
}

TEST (FileBackup, AtMostAFewCopiesAreKeptTheOldestDroppedFirst)
{
    ScopedTempHome home;
    const auto file = home.folder().getChildFile ("state.xml");
    const int copies = KWFileBackup::maxBackups + 4;

    for (int i = 0; i < copies; ++i)
        ASSERT_TRUE (KWFileBackup::keepBytesAside (file, bytesOf ("version " + juce::String (i))));

    const auto backups = KWFileBackup::findBackups (file);
    ASSERT_EQ (backups.size(), KWFileBackup::maxBackups);

    // Newest first: the last copies made are the ones kept.
    for (int k = 0; k < backups.size(); ++k)
        EXPECT_EQ (backups[k].loadFileAsString(), "version " + juce::String (copies - 1 - k));

    // A new copy never replaces an earlier one of other content.
    ASSERT_TRUE (KWFileBackup::keepBytesAside (file, bytesOf ("version 3")));
    EXPECT_EQ (KWFileBackup::findBackups (file)[0].loadFileAsString(), "version 3");
    EXPECT_EQ (KWFileBackup::findBackups (file)[1].loadFileAsString(), "version " + juce::String (copies - 1));
}

} // namespace KWFileBackupTests
