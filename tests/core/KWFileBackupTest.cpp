#include <gtest/gtest.h>

#include <sys/stat.h>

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

// A link at a copy's name, dangling or to a user's file outside the folder: the copy goes to the
// next free name, the link stays, and what it names is neither written, read, counted nor removed.
TEST (FileBackup, ALinkAtACopysNameIsPassedOverAndWhatItNamesIsNeverTouched)
{
    for (const bool toUserFile : { false, true })
    {
        SCOPED_TRACE (toUserFile ? "to a user's file" : "dangling");
        ScopedTempHome home;
        const auto folder = home.folder().getChildFile ("ours");
        const auto outside = home.folder().getChildFile ("outside");
        ASSERT_TRUE (folder.createDirectory() && outside.createDirectory());
        const auto file = folder.getChildFile ("presets.xml");
        const auto userFile = outside.getChildFile ("notes.txt");
        if (toUserFile)
        {
            ASSERT_TRUE (userFile.replaceWithText ("the user's"));
        }
        ASSERT_TRUE (userFile.createSymbolicLink (file.getSiblingFile ("presets.xml.bak"), false));
        struct stat before
        {
        };
        ::stat (userFile.getFullPathName().toRawUTF8(), &before);

        // More copies than are kept: the oldest ones give way, never the link.
        for (int i = 0; i < KWFileBackup::maxBackups + 2; ++i)
            ASSERT_TRUE (KWFileBackup::keepBytesAside (file, bytesOf ("damaged " + juce::String (i))));

        const auto backups = KWFileBackup::findBackups (file);
        ASSERT_EQ (backups.size(), KWFileBackup::maxBackups);
        EXPECT_EQ (backups[0].loadFileAsString(), "damaged " + juce::String (KWFileBackup::maxBackups + 1));

        for (const auto& backup : backups)
            EXPECT_NE (backup.getFileName(), "presets.xml.bak");

        EXPECT_TRUE (file.getSiblingFile ("presets.xml.bak").isSymbolicLink());
        EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), toUserFile ? 1 : 0);

        if (toUserFile)
        {
            struct stat after
            {
            };
            ::stat (userFile.getFullPathName().toRawUTF8(), &after);
            EXPECT_EQ (after.st_ino, before.st_ino);
            EXPECT_EQ (userFile.loadFileAsString(), "the user's");
        }
    }
}

} // namespace KWFileBackupTests
