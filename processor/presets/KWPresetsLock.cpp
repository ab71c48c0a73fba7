/*
 * Names the lock file beside the presets file and leaves locking to KWFileLock.
 */
#include "processor/presets/KWPresetsLock.h"

juce::File KWPresetsLock::fileFor (const juce::File& presetsFile)
{
    // The extension stays, so a.xml and a.bak get separate locks.
    return presetsFile.getSiblingFile (presetsFile.getFileName() + ".lock");
}

KWPresetsLock::KWPresetsLock (const juce::File& presetsFile, int timeoutMs)
    : lock (fileFor (presetsFile), timeoutMs, "presets lock")
{
}
