#pragma once

#include <cstdlib>

#include <juce_core/juce_core.h>

/** Points TMPDIR, where dragged and exported files are written, at a folder for its lifetime, then
    restores TMPDIR as it was (or unset). The folder is taken as it is: a test may name one that
    does not exist.
*/
class ScopedTempDirectory
{
public:
    explicit ScopedTempDirectory (const juce::File& folder)
        : previous (juce::SystemStats::getEnvironmentVariable ("TMPDIR", {})), had (std::getenv ("TMPDIR") != nullptr)
    {
        setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTempDirectory()
    {
        if (had)
            setenv ("TMPDIR", previous.toRawUTF8(), 1);
        else
            unsetenv ("TMPDIR");
    }

private:
    juce::String previous;
    bool had;

    JUCE_DECLARE_NON_COPYABLE (ScopedTempDirectory)
};
