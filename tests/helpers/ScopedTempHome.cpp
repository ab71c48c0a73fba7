#include "helpers/ScopedTempHome.h"

#include <cstdlib>

ScopedTempHome::ScopedTempHome()
{
    // The temporary folder is looked up before HOME changes: on Linux it lies outside HOME.
    home = juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory))
               .getNonexistentChildFile ("tonewisp-home-", "", false);
    home.createDirectory();

    if (const char* old = std::getenv ("HOME"))
    {
        hadHome = true;
        previousHome = old;
    }

    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

ScopedTempHome::~ScopedTempHome()
{
    if (hadHome)
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");

    home.deleteRecursively();
}

juce::File ScopedTempHome::appDataFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
