#include "core/KWFileBackup.h"

namespace KWFileBackup
{
bool keepCopyAside (const juce::File& file)
{
    auto backup = file.getSiblingFile (file.getFileName() + ".bak");

    if (backup.exists())
        backup = backup.getNonexistentSibling (false);

    return file.copyFileTo (backup);
}
} // namespace KWFileBackup
