#include "helpers/ScopedTempHome.h"

#include <cstdlib>
#include <vector>

ScopedTempHome::ScopedTempHome()
{
    // The temporary folder is looked up before HOME changes: on Linux it lies outside HOME.
    // mkdtemp picks and creates the name in one step, so test processes running side by side
    // never share a HOME.
    const auto pattern = juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory))
                             .getChildFile ("tonewisp-home-XXXXXX")
                             .getFullPathName();
    std::vector<char> path (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);

    if (::mkdtemp (path.data()) != nullptr)
        home = juce::File (juce::String::fromUTF8 (path.data()));
    else
        jassertfalse;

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
