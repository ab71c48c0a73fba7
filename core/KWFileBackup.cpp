#include "core/KWFileBackup.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/KWFileIdentity.h"

namespace KWFileBackup
{
namespace
{
    bool isBackupName (const juce::String& candidate, const juce::String& fileName)
    {
        if (! candidate.startsWith (fileName) || ! candidate.endsWith (".bak"))
            return false;

        const auto number = candidate.substring (fileName.length(), candidate.length() - 4);
        return number.isEmpty() || (number.containsOnly ("0123456789") && number.length() < 9);
    }

    /** True when anything at all stands at the name, a link to nothing included. */
    bool copyNameTaken (const juce::File& file)
    {
        return KWFileIdentity::atPath (file).exists();
    }

    /** True for a regular file at the name itself: a link there is no copy of ours. */
    bool isRegularCopy (const juce::File& file)
    {
        return KWFileIdentity::atPath (file).isRegular();
    }

    /** Modification time to the nanosecond: copies made within one second still sort. */
    std::filesystem::file_time_type modified (const juce::File& file)
    {
        std::error_code error;
        const auto time = std::filesystem::last_write_time (file.getFullPathName().toStdString(), error);
        return error ? std::filesystem::file_time_type::min() : time;
    }
} // namespace

juce::Array<juce::File> findBackups (const juce::File& file)
{
    juce::Array<juce::File> backups;
    const auto fileName = file.getFileName();

    for (const auto& entry : juce::RangedDirectoryIterator (file.getParentDirectory(), false, fileName + "*.bak", juce::File::findFiles))
        if (isBackupName (entry.getFile().getFileName(), fileName) && isRegularCopy (entry.getFile()))
            backups.add (entry.getFile());

    std::vector<std::pair<std::filesystem::file_time_type, juce::File>> dated;

    for (const auto& backup : backups)
        dated.emplace_back (modified (backup), backup);

    std::stable_sort (dated.begin(), dated.end(), [] (const auto& a, const auto& b)
                      { return a.first > b.first; });

    backups.clearQuick();

    for (const auto& entry : dated)
        backups.add (entry.second);

    return backups;
}

KWAtomicFile::Result keepBytesAside (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // An empty file holds nothing to keep.
    if (bytes.isEmpty())
        return KWAtomicFile::Result::success();

    auto backups = findBackups (file);

    if (! backups.isEmpty())
    {
        juce::MemoryBlock newest;

        if (KWAtomicFile::read (backups.getFirst(), newest, nullptr, KWAtomicFile::Links::refuse) == KWAtomicFile::ReadStatus::read && newest == bytes)
            return KWAtomicFile::Result::success();
    }

    // The oldest copies give way only once the new one is safely written. A name that anything
    // else holds (a link, even one to nothing) is passed over and left as it is: a copy is never
    // written through a link.
    const auto first = file.getSiblingFile (file.getFileName() + ".bak");
    auto backup = first;

    for (int n = 2; copyNameTaken (backup); ++n)
        backup = file.getSiblingFile (file.getFileName() + juce::String (n) + ".bak");

    const auto written = KWAtomicFile::write (backup, bytes, KWAtomicFile::Links::refuse);

    if (! written)
        return written;

    // The copy just written carries the newest time, whatever its name.
    backups.insert (0, backup);

    for (int i = backups.size(); --i >= maxBackups;)
        backups[i].deleteFile();

    return written;
}
} // namespace KWFileBackup
