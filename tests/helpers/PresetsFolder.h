#pragma once

#include <juce_core/juce_core.h>

#include "processor/presets/KWPresetsCounter.h"
#include "processor/presets/KWPresetsLock.h"

/** The names of the files beside a presets file, other than its lock and its counter (which stay
    for good): what a write or a merge left there.
*/
inline juce::StringArray filesBesidePresets (const juce::File& presetsFile)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (presetsFile.getParentDirectory(), false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& f = entry.getFile();

        if (f != presetsFile && f != KWPresetsLock::fileFor (presetsFile) && f != KWPresetsCounter::fileFor (presetsFile))
            names.add (f.getFileName());
    }

    names.sort (false);
    return names;
}
